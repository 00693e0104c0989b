#!/usr/bin/env bash
# Installs the sample disc with the real setup.exe under Wine, the way a user would from the
# disc: prepares the machine when scripts/setup-machine.sh is there, builds (host and win32),
# makes a Wine prefix whose drive Q: is a CD-ROM holding the sample's first disc, and starts
# Q:\SETUP.EXE with the robot beside it. The discs are read-only copies of build/win32/disc and
# disc2 (build/run-sample/disc1, disc2), as a real disc is read-only: the program cannot change
# them, nor the build's own (Wine run as root writes even where no write permission is given,
# so the copies are what keeps the build's discs as they are).
#
# Any other disc set runs the same way, given with --disc, the first disc first: a folder, or a
# disc image (.iso, as scripts/make-discs.sh writes them), whose contents are read back into the
# read-only copy. Its first disc holds its own SETUP.EXE.
#
# Without DISPLAY the run is on a private X server and the robot plays the user with every
# default: Next on each page, the default button of each box, the Explorer window closed. With
# DISPLAY set the wizard comes up on that display for the person at it to play; the robot only
# watches. Either way the robot writes down every message box, window and page of the dialog (a
# new text in its Info line) and takes a screenshot of each (build/run-sample/N.png). When the
# setup asks for the second disc, `scripts/run-sample.sh --insert 2` in another terminal puts it
# in the drive (and `--insert 1` the first again; without a display the robot does it).
#
# At the end this prints the transcript, each screenshot with what it shows, where the run
# stopped and the program's exit code, and then what the installation left: the install record
# and the uninstall entry as `wine reg query` shows them, the installed files (each compared
# with the disc that holds it), the Start-menu shortcuts read back with Wine's own objects,
# UPDATE.INI and Wine's programs list; last the commands that uninstall the game again from the
# prefix it left. A robot that fails or dies fails the command (after the whole report).
#
# Usage: scripts/run-sample.sh [--no-build] [--disc FOLDER|IMAGE.iso]... [SETUP ARGUMENTS...]
#        scripts/run-sample.sh --insert N
#   RUN_SAMPLE_SECONDS   how long the robot waits for the run to end before it ends it
#                        (default 60 without a display, 600 with one)
#   WIN32_BUILD_DIR      the win32 build to take the disc and the robot from (build/win32)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=$top/build/run-sample
prefix=$out/prefix

# Another disc into the drive of a run going on: Q: is a link to the disc's folder.
if [ "${1:-}" = --insert ]; then
  case ${2:-} in [1-9]) ;; *) echo "usage: $0 --insert N" >&2; exit 2 ;; esac
  [ -d "$out/disc$2" ] && [ -d "$prefix/dosdevices" ] || { echo "no disc $2 in a run going on to insert" >&2; exit 1; }
  ln -sfn "$out/disc$2" "$prefix/dosdevices/q:"
  echo "disc $2 is in drive Q:"
  exit 0
fi

build=1 discs=()
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0; shift ;;
    --disc) [ -e "${2:-}" ] || { echo "run-sample: --disc needs a folder or an image (${2:-nothing given})" >&2; exit 2; }
            discs+=("$(realpath "$2")"); shift 2 ;;
    *) break ;;
  esac
done

if [ "$build" -eq 1 ]; then
  if [ -x scripts/setup-machine.sh ]; then scripts/setup-machine.sh || exit 1; fi
  scripts/build.sh host win32 || exit 1
fi
. scripts/wine/lib.sh
wine_require || exit 1
wine_env

win32=${WIN32_BUILD_DIR:-$top/build/win32}
robot=$win32/e2e/robot.exe
if [ ${#discs[@]} -eq 0 ]; then
  [ -f "$win32/disc/SETUP.EXE" ] && [ -d "$win32/disc2" ] ||
    { echo "no sample discs in $win32/disc and disc2 (scripts/build.sh win32 lays them out)" >&2; exit 1; }
  discs=("$win32/disc" "$win32/disc2")
fi
[ -f "$robot" ] || { echo "no robot in $robot (scripts/build.sh win32 builds it)" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ]; then mode=watch seconds=${RUN_SAMPLE_SECONDS:-600}
else mode=play seconds=${RUN_SAMPLE_SECONDS:-60}; fi

mkdir -p "$out"
rm -f "$out"/*.png "$out/transcript.txt" "$out/installed.txt"
# The discs: fresh read-only copies, files and folders; an image's read back with xorriso.
for d in "$out"/disc[0-9]*; do [ ! -d "$d" ] || { chmod -R u+w "$d" && rm -rf "$d"; } || exit 1; done
for i in "${!discs[@]}"; do
  n=$((i + 1)) from=${discs[$i]}
  if [ -d "$from" ]; then
    cp -R "$from" "$out/disc$n" || exit 1
  else
    command -v xorriso >/dev/null || { echo "run-sample: reading $from needs xorriso (scripts/setup-machine.sh)" >&2; exit 1; }
    mkdir -p "$out/disc$n" && xorriso -osirrox on -indev "$from" -extract / "$out/disc$n" >"$out/xorriso.log" 2>&1 ||
      { cat "$out/xorriso.log" >&2; echo "run-sample: cannot read the image $from" >&2; exit 1; }
  fi
  chmod -R a-w "$out/disc$n" || exit 1
done
disc=$out/disc1
[ -f "$disc/SETUP.EXE" ] || { echo "run-sample: the first disc (${discs[0]}) holds no SETUP.EXE" >&2; exit 1; }
# The prefix template is made once (a minute at most); each run starts from a fresh copy, so no
# earlier installation is found.
# A template made before prefixes held plain profile folders links them to the home folder: it
# is made again.
if [ ! -d "$out/template/drive_c" ] || [ -n "$(wine_links_out "$out/template")" ]; then
  echo "making a Wine prefix (once) ..."
  wine_make_prefix "$out/template.new" && rm -rf "$out/template" && mv "$out/template.new" "$out/template" \
    || exit 1
fi
wine_copy_prefix "$out/template" "$prefix"
wine_set_cdrom "$prefix" "$disc"
# setup.exe rolls back what it made when it fails, and its uninstaller deletes: never through a
# link out of the prefix (the drive holds a disc's copy, the run's own).
wine_check_links "$prefix" "$out"/disc[0-9]* || exit 1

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
if [ "$mode" = watch ] && [ ${#discs[@]} -gt 1 ]; then echo "for the second disc: scripts/run-sample.sh --insert 2"; fi
# The robot that plays the player does not change discs: when the setup asks for disc N, this
# puts it in the drive.
insert_asked_discs() { # robot's pid
  local asked current=1
  while kill -0 "$1" 2>/dev/null; do
    asked=$(grep -o 'ディスク [0-9]* を入れて下さい' "$out/transcript.txt" 2>/dev/null | tail -n 1 | tr -dc 0-9)
    if [ -n "$asked" ] && [ "$asked" != "$current" ] && [ -d "$out/disc$asked" ]; then
      ln -sfn "$out/disc$asked" "$prefix/dosdevices/q:" && current=$asked
      echo "disc $asked is in drive Q:, as the setup asked"
    fi
    sleep 0.2
  done
}
started=$SECONDS
wine_run_robot "$robot" "$out/script.txt" "$out/transcript.txt" "$out/requests" "$out" \
  >"$out/robot.log" 2>&1 &
robot_pid=$!
inserter=
if [ "$mode" = play ] && [ ${#discs[@]} -gt 1 ]; then insert_asked_discs "$robot_pid" & inserter=$!; fi
wait "$robot_pid"
robot_rc=$?
[ -z "$inserter" ] || wait "$inserter"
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
install_mode=$(reg_value "$record" InstMode)  # the type, a DWORD as bytes: 02000000
programs=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs)
{
  echo "reg-query \"$record\""
  echo "reg-query \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$gamedir\""
  [ -n "$installed" ] && echo "files \"$installed\""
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
records_rc=$?
installed_unix=
[ -z "$installed" ] || installed_unix=$(winepath -u "$installed" 2>/dev/null)
wine_stop "$prefix"
wine_stop_xvfb
# The prefix is left for the uninstall commands printed last: it must still hold no link out.
links_rc=0
wine_check_links "$prefix" "$out"/disc[0-9]* || links_rc=1

# Where each installed file came from: the items of the installed type (InstMode in the record,
# InstallFilesN in SETUP.INI), each on its disc ("2:" before an item names its disc and holds for
# the items after it; disc 0 is the disc the setup runs from, the first). A file item lies below
# the installation folder under its own path, a folder item under its own name.
declare -A from_disc
map_items() { # installation type
  local item number=0 d path base root f items=()
  IFS=',' read -ra items <<<"$(ini_value "InstallFiles$1")"
  for item in "${items[@]}"; do
    if [[ $item =~ ^([0-9]+):(.*)$ ]]; then number=${BASH_REMATCH[1]} item=${BASH_REMATCH[2]}; fi
    d=$number; [ "$d" != 0 ] || d=1
    path=${item//\\//} root=$out/disc$d
    if [ -d "$root/$path" ]; then
      base=${path##*/}
      while IFS= read -r -d '' f; do
        f=${f#"$root/$path/"}
        from_disc[$base/$f]="$d $path/$f"
      done < <(find "$root/$path" -type f -print0)
    else
      from_disc[$path]="$d $path"
    fi
  done
}

# The robot's listing of the installation folder ("  file REL writable"), each file beside the
# disc file it was copied from; a file that no item names came with the update package.
with_discs() {
  local line listing=0 rel verdict number path
  while IFS= read -r line; do
    case $line in
      "files $installed") listing=1 ;;
      "  "*) ;;
      *) listing=0 ;;
    esac
    if [ "$listing" = 1 ] && [[ $line =~ ^\ \ file\ (.*)\ (writable|read-only)$ ]]; then
      rel=${BASH_REMATCH[1]//\\//} verdict="from no disc"
      if [ -n "${from_disc[$rel]:-}" ]; then
        read -r number path <<<"${from_disc[$rel]}"
        if cmp -s "$out/disc$number/$path" "$installed_unix/$rel"; then verdict="same bytes as disc $number"
        else verdict="other bytes than disc $number"; fi
        [ "$path" = "$rel" ] || verdict="$verdict (${path//\//\\})"
      fi
      line="$line, $verdict"
    fi
    printf '%s\n' "$line"
  done
}
type_hex=$(printf '%s' "$install_mode" | cut -c1-2)
[ -z "$type_hex" ] || map_items "$((16#$type_hex))"

echo "--- transcript ($out/transcript.txt)"
cat "$out/transcript.txt" 2>/dev/null
last=$(grep -v "^killed\|^screenshot" "$out/transcript.txt" 2>/dev/null | tail -n 1)
echo "---"
if [ "$robot_rc" -ne 0 ]; then
  echo "the robot failed (exit code $robot_rc) at: ${last:-nothing recorded}; see $out/robot.log"
  tail -n 5 "$out/robot.log"
else
  case $last in
    exit\ *) echo "setup.exe ended by itself after $took s; exit code ${last#exit }" ;;
    *) echo "stopped at: ${last:-nothing recorded}"; echo "exit code: none (the run was ended after $seconds s)" ;;
  esac
fi
# Each screenshot with what it shows on top (the robot's word for the window in front when it was
# taken), and what came just before it, which the robot took it for.
awk -v dir="$out" '
  /^screenshot [0-9]+, on top: / {
    n = $2; sub(/,$/, "", n); top = $0; sub(/^screenshot [0-9]+, on top: /, "", top)
    print "screenshot: " dir "/" n ".png  on top: " top "  (taken after: " what ")"; next
  }
  { what = $0 }' "$out/transcript.txt" 2>/dev/null
echo "--- what the installation left ($out/installed.txt)"
[ -n "$installed" ] || echo "no install record: the game is not installed"
[ ! -f "$out/installed.txt" ] || with_discs <"$out/installed.txt"
if [ -n "$installed" ]; then
  echo "--- to uninstall it (Wine's programs list runs the uninstall entry's UninstallString, UNINST.EXE):"
  echo "  WINEPREFIX=$prefix LANG=ja_JP.UTF-8 wine uninstaller --remove $gamedir"
  echo "  WINEPREFIX=$prefix LANG=ja_JP.UTF-8 wine \"$installed\\$uninstaller\" /a   (the entry's QuietUninstallString: no question, no box)"
fi
status=0
if [ "$links_rc" -ne 0 ]; then
  echo "run-sample: FAILED: the run left links out of the prefix (above); do not uninstall in it"; status=1
fi
if [ "$robot_rc" -ne 0 ]; then
  echo "run-sample: FAILED: the robot that played the run failed (exit code $robot_rc)"; status=1
fi
if [ "$records_rc" -ne 0 ]; then
  echo "run-sample: FAILED: the robot that read what the installation left failed (exit code $records_rc): the report above is cut short; see $out/robot.log"
  tail -n 5 "$out/installed.txt" 2>/dev/null | grep '^FAILED' || true
  status=1
fi
exit "$status"
