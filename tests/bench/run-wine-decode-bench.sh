#!/usr/bin/env bash
# Runs the win32 build's fa2_decode_bench under Wine on fa2_bench's corpus: the shipped 32-bit
# decoder beside the earlier one, side by side in one run. Needs build/host (fa2_bench writes
# the corpus) and build/win32 (scripts/build.sh host win32). Not a test: it prints figures.
# Usage: tests/bench/run-wine-decode-bench.sh [FILE...]   (FILEs are added to the corpus)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bench=$top/build/win32/tests/bench/fa2_decode_bench.exe
writer=$top/build/host/bin/fa2_bench
for f in "$bench" "$writer"; do
  [ -e "$f" ] || { echo "$f is missing: build with scripts/build.sh host win32" >&2; exit 1; }
done
source "$top/scripts/wine/lib.sh"
wine_require
wine_env
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/corpus"
"$writer" --write-corpus "$work/corpus"
export WINEPREFIX=$work/prefix
wine_make_prefix "$WINEPREFIX"
args=()
for f in "$work"/corpus/* "$@"; do args+=("$(wine_winpath "$f")"); done
wine "$bench" "${args[@]}"
