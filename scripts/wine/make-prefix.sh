#!/usr/bin/env bash
# Makes a fresh 32-bit Wine prefix in DIR with drive Q: reported as a CD-ROM (empty until a
# disc is put in with set-cdrom.sh).   Usage: scripts/wine/make-prefix.sh DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
wine_require
wine_make_prefix "$1"
echo "prefix ready: $1"
