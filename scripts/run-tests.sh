#!/usr/bin/env bash
# Runs every test from a fresh machine: installs what is missing, builds the host build, its
# sanitizer variant and the win32 build, then runs the host tests, the sanitizer tests, the short
# fuzz runs and the end-to-end cases under Wine. Ends with one line "N passed, N failed".
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

# A machine that cannot be set up or a build that fails counts as one failure, so the summary line is always there.
if [ -x scripts/setup-machine.sh ]; then scripts/setup-machine.sh || { echo "0 passed, 1 failed"; exit 1; }; fi
scripts/build.sh host asan win32 || { echo "0 passed, 1 failed"; exit 1; }

passed=0; failed=0
run_ctest() { # title, build dir, ctest args...
  local title=$1 dir=$2; shift 2
  echo "=== $title"
  local log; log=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$log"
  local line; line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total bad
    bad=$(sed -E 's/.*, ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.*, ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
  elif ! grep -q 'No tests were found' "$log"; then
    failed=$((failed + 1))
  fi
  rm -f "$log"
}

jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
run_ctest "host tests" build/host -L host -j "$jobs"
run_ctest "host tests with address and undefined sanitizers" build/host-asan -L host -j "$jobs"
if [ -x tests/fuzz/run-short.sh ]; then
  echo "=== short fuzz runs"
  if tests/fuzz/run-short.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi
run_ctest "end-to-end cases under Wine" build/host -L wine -j 4

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
