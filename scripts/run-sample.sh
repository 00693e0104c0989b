#!/usr/bin/env bash
# Runs the sample disc's setup.exe under Wine, the way a user would start it from the disc:
# prepares the machine when scripts/setup-machine.sh is there, builds (host and win32), makes a
# Wine prefix whose drive Q: is a CD-ROM holding build/win32/disc, and starts Q:\SETUP.EXE with
# the robot watching. The robot writes down every message box, window and page of the dialog (a
# new text in its Info line) and takes a screenshot of each (build/run-sample/N.png); at the end
# this prints the transcript, each screenshot with what it shows, where the run stopped (the
# dialog's page, when it is still open) and the program's exit code. Boxes and pages are left
# for the user: the robot answers and clicks nothing.
#
# Usage: scripts/run-sample.sh [--no-build] [SETUP ARGUMENTS...]
#   RUN_SAMPLE_SECONDS   how long the robot watches before it ends the run (default 30)
#   WIN32_BUILD_DIR      the win32 build to take the disc and the robot from (build/win32)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=1
if [ "${1:-}" = --no-build ]; then build=0; shift; fi

if [ "$build" -eq 1 ]; then
  if [ -x scripts/setup-machine.sh ]; then scripts/setup-machine.sh || exit 1; fi
  scripts/build.sh host win32 || exit 1
fi
. scripts/wine/lib.sh
wine_require || exit 1
wine_env

win32=${WIN32_BUILD_DIR:-$top/build/win32}
disc=$win32/disc
robot=$win32/e2e/robot.exe
[ -f "$disc/SETUP.EXE" ] || { echo "no sample disc in $disc (scripts/build.sh win32 lays it out)" >&2; exit 1; }
[ -f "$robot" ] || { echo "no robot in $robot (scripts/build.sh win32 builds it)" >&2; exit 1; }

out=$top/build/run-sample
mkdir -p "$out"
rm -f "$out"/*.png "$out/transcript.txt"
# The prefix template is made once (a minute at most); each run starts from a fresh copy, so no
# earlier installation is found.
if [ ! -d "$out/template/drive_c" ]; then
  echo "making a Wine prefix (once) ..."
  wine_make_prefix "$out/template.new" && rm -rf "$out/template" && mv "$out/template.new" "$out/template" \
    || exit 1
fi
prefix=$out/prefix
wine_copy_prefix "$out/template" "$prefix"
wine_set_cdrom "$prefix" "$disc"

{
  printf 'run Q:\\SETUP.EXE'; for a in "$@"; do printf ' %s' "$a"; done; printf '\n'
  echo "watch ${RUN_SAMPLE_SECONDS:-30}"
} >"$out/script.txt"

export ROBOT_TIME_LIMIT=$(( ${RUN_SAMPLE_SECONDS:-30} + 60 ))
wine_start_xvfb || exit 1
export WINEPREFIX=$prefix
echo "running Q:\\SETUP.EXE $* (display $DISPLAY, prefix $prefix)"
wine_run_robot "$robot" "$out/script.txt" "$out/transcript.txt" "$out/requests" "$out" \
  >"$out/robot.log" 2>&1
robot_rc=$?
wine_stop "$prefix"
wine_stop_xvfb

echo "--- transcript ($out/transcript.txt)"
cat "$out/transcript.txt" 2>/dev/null
last=$(grep -v "^killed\|^screenshot" "$out/transcript.txt" 2>/dev/null | tail -n 1)
echo "---"
case $last in
  exit\ *) echo "setup.exe ended by itself; exit code ${last#exit }" ;;
  *) echo "stopped at: ${last:-nothing recorded}"; echo "exit code: none (the run was ended after ${RUN_SAMPLE_SECONDS:-30} s)" ;;
esac
[ "$robot_rc" -eq 0 ] || { echo "the robot failed (exit code $robot_rc); see $out/robot.log"; tail -n 5 "$out/robot.log"; }
# Each screenshot with what it shows: the line written just before it.
awk -v dir="$out" '/^screenshot [0-9]+$/ { print "screenshot: " dir "/" $2 ".png  " what; next } { what = $0 }' \
  "$out/transcript.txt" 2>/dev/null
exit "$robot_rc"
