#!/usr/bin/env bash
# The fa2 tool's whole process beside gzip: `fa2 test` against `gzip -dc` to nowhere, and
# `fa2 extract` against `gzip -dc` into a file, on a 48 MiB corpus of this system's files
# (licences, C++ headers, shared libraries, programs) packed at the fast level, and the same
# files as a tar archive compressed by gzip. Each command runs several times, taking turns; the
# best time of each is printed with its speed against gzip's. Not a test: it prints figures.
# Usage: tests/bench/fa2_tool_bench.sh [FA2...]   (default build/host/bin/fa2; several fa2
# programs, such as an earlier build, are timed side by side)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tools=("$@")
[ ${#tools[@]} -gt 0 ] || tools=("$top/build/host/bin/fa2")
for t in "${tools[@]}"; do [ -x "$t" ] || { echo "$t: no such program (scripts/build.sh host)" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/out"

# The corpus: regular files in a fixed order, under short names (an entry name has at most 14
# bytes), until 48 MiB.
limit=$((48 << 20)) total=0 n=0
while IFS= read -r f; do
  size=$(stat -c %s "$f")
  [ "$size" -gt 0 ] && [ $((total + size)) -le $limit ] || continue
  cp "$f" "$work/files/$(printf 'f%04d' $n)"
  total=$((total + size)) n=$((n + 1))
done < <(find /usr/share/common-licenses /usr/include/c++/12/bits /usr/lib/x86_64-linux-gnu /usr/bin \
           -maxdepth 1 -type f 2>/dev/null | LC_ALL=C sort)
"${tools[0]}" pack --level fast "$work/corpus.fa2" "$work"/files/* >/dev/null
tar -cf "$work/corpus.tar" -C "$work/files" .
gzip -6 "$work/corpus.tar"
echo "corpus: $n files, $total bytes; fa2 fast $(stat -c %s "$work/corpus.fa2") bytes," \
     "tar.gz $(stat -c %s "$work/corpus.tar.gz") bytes"

now() { date +%s%N; }
declare -A best
run() { # name, command...
  local name=$1; shift
  rm -rf "$work/out"; mkdir "$work/out"
  local start; start=$(now)
  "$@" >/dev/null
  local t=$(( $(now) - start ))
  if [ -z "${best[$name]:-}" ] || [ "$t" -lt "${best[$name]}" ]; then best[$name]=$t; fi
}
for round in 1 2 3 4 5; do
  run "gzip -dc" gzip -dc "$work/corpus.tar.gz"
  run "gzip -dc > file" sh -c 'gzip -dc "$1" > "$2"' sh "$work/corpus.tar.gz" "$work/out/corpus.tar"
  for i in "${!tools[@]}"; do
    run "test $i" "${tools[$i]}" test "$work/corpus.fa2"
    run "extract $i" "${tools[$i]}" extract "$work/corpus.fa2" -C "$work/out"
  done
done
ms() { awk -v t="$1" 'BEGIN { printf "%8.1f ms", t / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%5.2fx", a / b }'; }
printf '%-40s %s\n' "gzip -dc (to nowhere)" "$(ms "${best[gzip -dc]}")"
printf '%-40s %s\n' "gzip -dc > file" "$(ms "${best[gzip -dc > file]}")"
for i in "${!tools[@]}"; do
  printf '%-40s %s  %s gzip -dc\n' "${tools[$i]} test" "$(ms "${best[test $i]}")" \
    "$(ratio "${best[gzip -dc]}" "${best[test $i]}")"
  printf '%-40s %s  %s gzip -dc > file\n' "${tools[$i]} extract" "$(ms "${best[extract $i]}")" \
    "$(ratio "${best[gzip -dc > file]}" "${best[extract $i]}")"
done
