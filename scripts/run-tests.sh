#!/usr/bin/env bash
# Runs every test from a fresh machine: installs what is missing, builds the host build, its
# sanitizer variant and the win32 build, then runs the host tests, the sanitizer tests, the short
# fuzz runs and the end-to-end cases under Wine.
#
# Results are read from ctest's JUnit report of each group, one test at a time: a test that ran
# and passed is passed, one that failed or timed out is failed, and one that did not run (skipped
# by its own exit code, disabled, or left out because a fixture failed) is skipped. The last
# line is "N passed, N failed, N skipped". The exit status is non-zero when a test failed, when a
# group ran no test or could not run, or when anything did not build; under CI (CI=true) a
# skipped test fails the run too, since a CI machine lacking Wine or the Japanese locale must not
# look green.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
on_ci=0
case ${CI:-} in true|1|yes) on_ci=1 ;; esac

# A machine that cannot be set up or a build that fails counts as one failure, so the summary line is always there.
if [ -x scripts/setup-machine.sh ]; then scripts/setup-machine.sh || { echo "0 passed, 1 failed, 0 skipped"; exit 1; }; fi
scripts/build.sh host asan win32 || { echo "0 passed, 1 failed, 0 skipped"; exit 1; }

passed=0 failed=0 skipped=0
skipped_names=() failed_names=() groups=0
report=$(mktemp -d)
trap 'rm -rf "$report"' EXIT

run_ctest() { # title, test preset (CMakePresets.json)
  local title=$1 preset=$2
  echo "=== $title"
  groups=$((groups + 1))
  local junit=$report/$groups.xml
  # The preset gives a time-out to a test without one of its own (every registration sets one;
  # this is the net under it).
  ctest --preset "$preset" --output-junit "$junit" 2>&1
  local rc=$?
  local group_passed=0 group_failed=0 group_skipped=0 status name
  if [ -f "$junit" ]; then
    while read -r status name; do
      case $status in
        run) group_passed=$((group_passed + 1)) ;;
        fail) group_failed=$((group_failed + 1)); failed_names+=("$name") ;;
        *) group_skipped=$((group_skipped + 1)); skipped_names+=("$name ($status)") ;;
      esac
    done < <(sed -n 's/^[[:space:]]*<testcase name="\([^"]*\)".* status="\([a-z]*\)".*/\2 \1/p' "$junit")
  fi
  # ctest failing with no failed test in its report (no report at all, or an error of its own),
  # or a group that holds no test, is a failure of the run: a missing group must not pass.
  if [ $((group_passed + group_failed + group_skipped)) -eq 0 ]; then
    group_failed=1; failed_names+=("$title: no test ran (ctest exit $rc)")
  elif [ "$rc" -ne 0 ] && [ "$group_failed" -eq 0 ]; then
    group_failed=1; failed_names+=("$title: ctest failed (exit $rc) with no failed test in its report")
  fi
  echo "--- $title: $group_passed passed, $group_failed failed, $group_skipped skipped"
  passed=$((passed + group_passed)) failed=$((failed + group_failed)) skipped=$((skipped + group_skipped))
}

run_ctest "host tests" host
run_ctest "host tests with address and undefined sanitizers" asan
run_ctest "short fuzz runs" fuzz
run_ctest "end-to-end cases under Wine" wine

echo "==="
for name in "${failed_names[@]}"; do echo "failed: $name"; done
for name in "${skipped_names[@]}"; do echo "skipped: $name"; done
status=0
[ "$failed" -eq 0 ] || status=1
if [ "$on_ci" -eq 1 ] && [ "$skipped" -gt 0 ]; then
  echo "the run fails: $skipped tests skipped, and under CI every test must run"
  status=1
fi
echo "$passed passed, $failed failed, $skipped skipped"
exit "$status"
