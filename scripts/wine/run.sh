#!/usr/bin/env bash
# Runs a Windows program in a prefix with the environment the setup program needs (32-bit,
# ja_JP.UTF-8, no Mono/Gecko prompts), on a private Xvfb when no DISPLAY is given, waits for
# it and for everything it started, and returns its exit code.
# Usage: scripts/wine/run.sh PREFIX PROGRAM [ARGUMENTS...]
set -uo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 2 ] || { echo "usage: $0 PREFIX PROGRAM [ARGUMENTS...]" >&2; exit 2; }
prefix=$1; shift
wine_require || exit 1
wine_env
wine_start_xvfb || exit 1
WINEPREFIX=$prefix wine "$@"; rc=$?
WINEPREFIX=$prefix wineserver -w
wine_stop_xvfb
exit "$rc"
