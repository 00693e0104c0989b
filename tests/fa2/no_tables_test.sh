#!/usr/bin/env bash
# The decoder describes its codes in constants, never in tables in memory: compiled at -O2 and
# -O3 (the host build's and the shipped build's levels) by each compiler given (the host's and
# the one of the shipped program), its object code has no read-only data section and no indirect
# jump (gcc turns a dense switch into a jump table kept in
# read-only data). Usage: no_tables_test.sh SOURCE_ROOT COMPILER...
set -euo pipefail
top=$1; shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for cxx in "$@"; do
  if ! command -v "$cxx" >/dev/null; then echo "$cxx: not installed, not checked"; continue; fi
  objdump=objdump
  case $cxx in *-g++) command -v "${cxx%g++}objdump" >/dev/null && objdump=${cxx%g++}objdump ;; esac
  for level in -O2 -O3; do
    obj=$tmp/$(basename "$cxx")$level.o
    "$cxx" -std=c++17 "$level" -I"$top" -c "$top/archive/lz_decode.cpp" -o "$obj"
    # .rdata$zzz holds only MinGW's compiler identification, .rodata.str* only string literals
    # (the name of the environment variable that picks the portable steps): no table of codes.
    data=$("$objdump" -h "$obj" | awk '$2 ~ /^\.(rodata|rdata)/ && $2 != ".rdata$zzz" && $2 !~ /^\.rodata\.str/ { print $2 }')
    jumps=$("$objdump" -d "$obj" | grep -E 'jmp +\*' || true)
    if [ -n "$data" ] || [ -n "$jumps" ]; then
      echo "$cxx $level: expected no read-only data and no indirect jump, found:"
      [ -n "$data" ] && echo "  sections: $data"
      [ -n "$jumps" ] && echo "$jumps" | head -5
      status=1
    else
      echo "$cxx $level: no read-only data, no indirect jump"
    fi
  done
done
exit $status
