#!/usr/bin/env bash
# Puts a disc (a folder) into drive Q: of a prefix made by make-prefix.sh; without FOLDER the
# drive is left empty (it points at an empty folder inside the prefix).
# Usage: scripts/wine/set-cdrom.sh PREFIX [FOLDER]
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 PREFIX [FOLDER]" >&2; exit 2; }
prefix=$1
if [ $# -eq 2 ]; then wine_set_cdrom "$prefix" "$2"; else wine_set_cdrom "$prefix" "$prefix/cdrom-$WINE_CDROM_LETTER"; fi
echo "Q: holds $(readlink "$prefix/dosdevices/$WINE_CDROM_LETTER:")"
