#!/usr/bin/env bash
# Builds the fuzz targets with clang into build/fuzz and runs each for a short while (default 30
# seconds; FUZZ_SECONDS sets it). Corpora are kept in build/fuzz/corpus/TARGET, so later runs go
# on from what earlier ones found. Exit status non-zero when a target crashes or fails to build.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/fuzz
seconds=${FUZZ_SECONDS:-30}
command -v clang++ >/dev/null || { echo "run-short.sh: clang++ is missing"; exit 1; }
cmake -S "$top/tests/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" -j 2 >/dev/null || { cmake --build "$build" -j 2; exit 1; }

# Seeds for the archive loader, when a host build's fa2 is there to pack them.
seeds=$build/corpus/fuzz_archive
if [ -x "$top/build/host/bin/fa2" ] && [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
  mkdir -p "$seeds"
  tmp=$(mktemp -d)
  printf '[UPDATE]\r\nUpdateFile00=a.txt\r\n' > "$tmp/UPDATE.INI"
  printf 'abcabcabcabcabc' > "$tmp/a.txt"
  head -c 300 "$top/tests/fuzz/fuzz_archive.cpp" > "$tmp/b.txt"
  "$top/build/host/bin/fa2" pack "$seeds/plain.fa2" "$tmp/UPDATE.INI" "$tmp/a.txt" >/dev/null
  "$top/build/host/bin/fa2" pack --compress-directory "$seeds/dir.fa2" "$tmp/a.txt" "$tmp/b.txt" >/dev/null
  "$top/build/host/bin/fa2" pack --store "$seeds/stored.fa2" "$tmp/b.txt" >/dev/null
  rm -rf "$tmp"
fi

status=0
for exe in "$build"/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name=$(basename "$exe")
  corpus=$build/corpus/$name
  mkdir -p "$corpus" "$build/artifacts"
  log=$build/$name.log
  if "$exe" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/artifacts/$name-" "$corpus" >"$log" 2>&1; then
    echo "$name: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1), no failure"
  else
    echo "$name: FAILED (see $log)"; tail -20 "$log"; status=1
  fi
done
exit $status
