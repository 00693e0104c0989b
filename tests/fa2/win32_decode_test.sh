#!/usr/bin/env bash
# The shipped program's decoder is 32-bit code: the win32 build's fa2.exe, which links the same
# decoder library as setup.exe, tests and extracts under Wine archives that the host fa2 packed
# at both levels, of files large enough for the decoder's fast loop (a program, text, runs,
# numbers). Every extracted file must equal its original. Skips (77) without Wine or the win32
# build. Usage: win32_decode_test.sh HOST_FA2 WIN32_BUILD_DIR
set -u
fa2=$1
exe=$2/tools/fa2/fa2.exe
top=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$exe" ] || { echo "no $exe: the win32 build is not there"; exit 77; }
source "$top/scripts/wine/lib.sh"
wine_require || exit 77
wine_env
work=$(mktemp -d)
export WINEPREFIX=$work/prefix
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
wine_make_prefix "$WINEPREFIX" || exit 1
mkdir "$work/in"
head -c 3000000 "$fa2" > "$work/in/program"
for i in $(seq 1 40); do cat "$top/README.md"; done > "$work/in/text"
yes 'aaaaaaaaaaaaaaaaaaaaaaaab' | head -c 1000000 > "$work/in/runs"
seq 1 200000 > "$work/in/numbers"
failures=0
for level in fast optimal; do
  "$fa2" pack --level "$level" "$work/$level.fa2" "$work"/in/* >/dev/null || { echo "host fa2 pack failed"; exit 1; }
  out=$(wine "$exe" test "$(wine_winpath "$work/$level.fa2")" 2>&1)
  case $out in *"4 entries, all sound"*) ;; *) echo "FAIL: $level: fa2.exe test said: $out"; failures=$((failures + 1)) ;; esac
  mkdir "$work/out-$level"
  wine "$exe" extract "$(wine_winpath "$work/$level.fa2")" -C "$(wine_winpath "$work/out-$level")" >/dev/null 2>&1
  for f in program text runs numbers; do
    cmp -s "$work/in/$f" "$work/out-$level/$f" || { echo "FAIL: $level: $f differs after extraction"; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ] && echo "win32 decoder: all archives decoded" || exit 1
