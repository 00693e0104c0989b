#!/usr/bin/env bash
# Installs the sample disc with the real setup.exe under Wine, the way a user would from the
# disc: prepares the machine when scripts/setup-machine.sh is there, builds (host and win32),
# makes a Wine prefix whose drive Q: is a CD-ROM holding build/win32/disc, and starts
# Q:\SETUP.EXE with the robot beside it.
#
# Without DISPLAY the run is on a private X server and the robot plays the user with every
# default: Next on each page, the default button of each box, the Explorer window closed. With
# DISPLAY set the wizard comes up on that display for the person at it to play; the robot only
# watches. Either way the robot writes down every message box, window and page of the dialog (a
# new text in its Info line) and takes a screenshot of each (build/run-sample/N.png).
#
# At the end this prints the transcript, each screenshot with what it shows, where the run
# stopped and the program's exit code, and then what the installation left: the install record
# and the uninstall entry as `wine reg query` shows them, the installed files (compared with the
# disc), the Start-menu shortcuts read back with Wine's own objects, UPDATE.INI and Wine's
# programs list; last the command that uninstalls the game again from the prefix it left.
#
# Usage: scripts/run-sample.sh [--no-build] [SETUP ARGUMENTS...]
#   RUN_SAMPLE_SECONDS   how long the robot waits for the run to end before it ends it
#                        (default 60 without a display, 600 with one)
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

if [ -n "${DISPLAY:-}" ]; then mode=watch seconds=${RUN_SAMPLE_SECONDS:-600}
else mode=play seconds=${RUN_SAMPLE_SECONDS:-60}; fi

out=$top/build/run-sample
mkdir -p "$out"
rm -f "$out"/*.png "$out/transcript.txt" "$out/installed.txt"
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
  echo "$mode $seconds"
} >"$out/script.txt"

export ROBOT_TIME_LIMIT=$((seconds + 60))
wine_start_xvfb || exit 1
export WINEPREFIX=$prefix
if [ "$mode" = play ]; then
  echo "running Q:\\SETUP.EXE $* (display $DISPLAY, the robot taking the defaults)"
else
  echo "running Q:\\SETUP.EXE $* on display $DISPLAY: the wizard is yours (the robot watches for $seconds s)"
fi
started=$SECONDS
wine_run_robot "$robot" "$out/script.txt" "$out/transcript.txt" "$out/requests" "$out" \
  >"$out/robot.log" 2>&1
robot_rc=$?
took=$((SECONDS - started))

# What the installation left, read while the prefix still runs: the game's keys come from the
# disc's SETUP.INI, the installation folder from the install record, the Start-menu folder
# from the user's Programs folder.
ini_value() { iconv -f CP932 -t UTF-8 "$disc/SETUP.INI" | tr -d '\r' | sed -n "s/^$1=//p" | head -n 1; }
reg_value() { # key, value name
  wine reg query "$1" /v "$2" 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
company=$(ini_value CompanyName) gamedir=$(ini_value GameDir) uninstaller=$(ini_value UninstExe)
record="HKCU\\Software\\$company\\$gamedir"
installed=$(reg_value "$record" InstPath)
programs=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs)
{
  echo "reg-query \"$record\""
  echo "reg-query \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$gamedir\""
  [ -n "$installed" ] && echo "files \"$installed\" Q:\\"
  if [ -n "$programs" ]; then
    menu="$programs\\$gamedir"
    echo "files \"$menu\""
    linux_menu=$(winepath -u "$menu" 2>/dev/null)
    for f in "$linux_menu"/*.lnk "$linux_menu"/*.url; do
      [ -f "$f" ] || continue
      case $f in *.lnk) verb=show-link ;; *) verb=show-url ;; esac
      echo "$verb \"$menu\\$(basename "$f")\""
    done
  fi
  echo 'show-file "%TEMP%\UPDATE.INI"'
  echo 'programs-list'
} >"$out/installed-script.txt"
ROBOT_TIME_LIMIT=60 wine_run_robot "$robot" "$out/installed-script.txt" "$out/installed.txt" \
  "$out/requests" "$out" >>"$out/robot.log" 2>&1
wine_stop "$prefix"
wine_stop_xvfb

echo "--- transcript ($out/transcript.txt)"
cat "$out/transcript.txt" 2>/dev/null
last=$(grep -v "^killed\|^screenshot" "$out/transcript.txt" 2>/dev/null | tail -n 1)
echo "---"
case $last in
  exit\ *) echo "setup.exe ended by itself after $took s; exit code ${last#exit }" ;;
  *) echo "stopped at: ${last:-nothing recorded}"; echo "exit code: none (the run was ended after $seconds s)" ;;
esac
[ "$robot_rc" -eq 0 ] || { echo "the robot failed (exit code $robot_rc); see $out/robot.log"; tail -n 5 "$out/robot.log"; }
# Each screenshot with what it shows: the line written just before it.
awk -v dir="$out" '/^screenshot [0-9]+$/ { print "screenshot: " dir "/" $2 ".png  " what; next } { what = $0 }' \
  "$out/transcript.txt" 2>/dev/null
echo "--- what the installation left ($out/installed.txt)"
[ -n "$installed" ] || echo "no install record: the game is not installed"
cat "$out/installed.txt" 2>/dev/null
if [ -n "$installed" ]; then
  echo "--- to uninstall it (Wine's programs list runs the uninstall entry's UninstallString, UNINST.EXE):"
  echo "  WINEPREFIX=$prefix LANG=ja_JP.UTF-8 wine uninstaller --remove $gamedir"
  echo "  WINEPREFIX=$prefix LANG=ja_JP.UTF-8 wine \"$installed\\$uninstaller\" /a   (the entry's QuietUninstallString: no question, no box)"
fi
exit "$robot_rc"
