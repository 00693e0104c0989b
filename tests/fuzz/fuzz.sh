#!/usr/bin/env bash
# The short fuzz runs, as ctest runs them (label fuzz, registered by the host build):
#
#   fuzz.sh build DIR [FA2]    configure and build the fuzz targets with clang into DIR; FA2, the
#                              host build's fa2, packs seed archives for the archive loader
#   fuzz.sh run DIR TARGET     run one target for a short while (FUZZ_SECONDS, default 30)
#   fuzz.sh campaign DIR TARGET SECONDS WORKERS
#                              a longer run of one target with WORKERS processes, in
#                              DIR/campaign/TARGET; then what it found that the seeds lack is
#                              merged into them (tests/fuzz/seeds/TARGET, libFuzzer's -merge=1
#                              by edges alone: only inputs that reach code the seeds do not),
#                              to be committed
#
# Every run starts from the seeds kept in git (tests/fuzz/seeds/TARGET, read only) and the corpus
# of earlier runs, DIR/corpus/TARGET, into which it writes what it finds; a crash leaves its
# input in DIR/artifacts. Exit status non-zero when a target crashes or does not build; 77
# (skipped) when clang is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

build_targets() { # dir, fa2
  local build=$1 fa2=${2:-}
  command -v clang++ >/dev/null || { echo "SKIPPED: the fuzz targets need clang (Debian package clang)"; exit 77; }
  cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
  cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

  # Seeds for the archive loader, when a host build's fa2 is there to pack them.
  local seeds=$build/corpus/fuzz_archive
  if [ -n "$fa2" ] && [ -x "$fa2" ] && [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
    mkdir -p "$seeds"
    local tmp; tmp=$(mktemp -d)
    printf '[UPDATE]\r\nUpdateFile00=a.txt\r\n' > "$tmp/UPDATE.INI"
    printf 'abcabcabcabcabc' > "$tmp/a.txt"
    head -c 300 "$here/fuzz_archive.cpp" > "$tmp/b.txt"
    "$fa2" pack "$seeds/plain.fa2" "$tmp/UPDATE.INI" "$tmp/a.txt" >/dev/null &&
    "$fa2" pack --compress-directory "$seeds/dir.fa2" "$tmp/a.txt" "$tmp/b.txt" >/dev/null &&
    "$fa2" pack --store "$seeds/stored.fa2" "$tmp/b.txt" >/dev/null || { rm -rf "$tmp"; exit 1; }
    rm -rf "$tmp"
  fi
  echo "fuzz targets built in $build"
}

# What every run of a target is given: inputs up to 70,000 bytes (an update package's size), ten
# seconds an input, 2 GiB of memory.
options=(-max_len=70000 -timeout=10 -rss_limit_mb=2048)

# The seed corpus of a target kept in git, when there is one.
seeds() { [ ! -d "$here/seeds/$1" ] || echo "$here/seeds/$1"; }

run_target() { # dir, target
  local build=$1 name=$2 seconds=${FUZZ_SECONDS:-30}
  local exe=$build/$name
  [ -x "$exe" ] || { echo "FAILED: $exe is missing (fuzz.build builds it)"; exit 1; }
  local corpus=$build/corpus/$name log=$build/$name.log
  mkdir -p "$corpus" "$build/artifacts"
  if "$exe" -max_total_time="$seconds" "${options[@]}" \
       -artifact_prefix="$build/artifacts/$name-" "$corpus" $(seeds "$name") >"$log" 2>&1; then
    echo "$name: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1), no failure"
  else
    echo "$name: FAILED (see $log)"; tail -20 "$log"; exit 1
  fi
}

# A campaign's workers share one corpus; the seeds gain its minimised growth.
run_campaign() { # dir, target, seconds, workers
  local build name=$2 seconds=$3 workers=$4
  build=$(cd "$1" && pwd) || exit 1
  local exe=$build/$name work=$build/campaign/$name
  [ -x "$exe" ] || { echo "FAILED: $exe is missing (fuzz.sh build DIR builds it)"; exit 1; }
  mkdir -p "$work/corpus" "$work/artifacts" "$here/seeds/$name"
  [ ! -d "$build/corpus/$name" ] || cp -n "$build/corpus/$name"/* "$work/corpus/" 2>/dev/null
  echo "$name: $workers workers for $seconds s in $work"
  (cd "$work" && "$exe" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" "${options[@]}" \
     -artifact_prefix="$work/artifacts/" corpus $(seeds "$name") >campaign.log 2>&1)
  local found; found=$(ls -A "$work/artifacts")
  [ -z "$found" ] || { echo "$name: FAILED: the campaign found $found (in $work/artifacts)"; exit 1; }
  local before; before=$(ls "$here/seeds/$name" | wc -l)
  # Edges without their hit counts: a few dozen small inputs reach all the code the campaign
  # reached, where counting hits too would keep hundreds; a fuzz run regains the counts at once.
  "$exe" -merge=1 -use_counters=0 "${options[@]}" "$here/seeds/$name" "$work/corpus" >"$work/merge.log" 2>&1 ||
    { echo "$name: FAILED: the merge (see $work/merge.log)"; exit 1; }
  echo "$name: $(grep -ho 'Done [0-9]* runs' "$work"/fuzz-*.log | awk '{ n += $2 } END { print n }') runs," \
    "no failure; the seeds grew from $before to $(ls "$here/seeds/$name" | wc -l) inputs"
}

case ${1:-} in
  campaign)
    [ -n "${5:-}" ] || { echo "usage: $0 campaign DIR TARGET SECONDS WORKERS" >&2; exit 2; }
    run_campaign "$2" "$3" "$4" "$5" ;;
  build) [ -n "${2:-}" ] || { echo "usage: $0 build DIR [FA2]" >&2; exit 2; }; build_targets "$2" "${3:-}" ;;
  run) [ -n "${3:-}" ] || { echo "usage: $0 run DIR TARGET" >&2; exit 2; }; run_target "$2" "$3" ;;
  *) echo "usage: $0 build DIR [FA2] | run DIR TARGET" >&2; exit 2 ;;
esac
