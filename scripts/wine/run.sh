#!/usr/bin/env bash
# Runs a Windows program in a prefix with the environment the setup program needs (32-bit,
# ja_JP.UTF-8, no Mono/Gecko prompts), on a private Xvfb when no DISPLAY is given, waits for
# it and for everything it started, and returns its exit code. It refuses a prefix holding a
# link that leads out of it (the profile's folders of a prefix made by Wine alone).
# Usage: scripts/wine/run.sh PREFIX PROGRAM [ARGUMENTS...]
set -uo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 2 ] || { echo "usage: $0 PREFIX PROGRAM [ARGUMENTS...]" >&2; exit 2; }
prefix=$1; shift
wine_require || exit 1
wine_env
# The program may delete (setup.exe's rollback, the uninstaller): not in a prefix whose links lead
# out of it, to the home folder. The discs in its CD-ROM drives are the run's own.
discs=()
for letter in q p; do
  [ -L "$prefix/dosdevices/$letter:" ] && discs+=("$(readlink -f "$prefix/dosdevices/$letter:")")
done
wine_check_links "$prefix" "${discs[@]}" || exit 1
wine_start_xvfb || exit 1
WINEPREFIX=$prefix wine "$@"; rc=$?
WINEPREFIX=$prefix wineserver -w
wine_stop_xvfb
exit "$rc"
