# Shell helpers for running the setup program under Wine. Source this file; every helper works
# on the prefix named by WINEPREFIX unless it takes one as an argument.
#
#   wine_env                      the environment every Wine run needs (32-bit, Japanese, quiet)
#   wine_require                  fail with a clear message when wine is not installed
#   wine_start_xvfb               start a private X server when DISPLAY is not set
#   wine_make_prefix DIR [LOCALE] a new 32-bit prefix with drive Q: reported as a CD-ROM (and P:
#                                 too when WINE_SECOND_CDROM=p is set), made in the Japanese
#                                 locale or in LOCALE (en_US.UTF-8: a system set to English)
#                                 and with the profile's folders plain folders (wine_unlink_home)
#   wine_unlink_home PREFIX       the profile's folders that Wine links to the Unix home folder
#                                 (Desktop, Documents, ...) replaced by empty plain folders
#   wine_links_out PREFIX [FOLDER...]
#                                 the links of the prefix that lead out of it (and out of the
#                                 FOLDERs the run owns), one a line; nothing when there are none
#   wine_check_links PREFIX [FOLDER...]
#                                 fails with a message naming them when wine_links_out finds any
#   wine_copy_prefix FROM TO      a fresh copy of a template prefix (its programs and libraries
#                                 hard-linked, the rest copied)
#   wine_template_changed DIR     the files of a template prefix written since it was made
#   wine_japanese_fonts PREFIX    the faces of the Japanese fonts of Windows (ＭＳ Ｐゴシック ...)
#                                 substituted by the IPA fonts, as on a system that has them
#   wine_mshtml_for PREFIX PROGRAM
#                                 mshtml on for that program of the prefix alone (SETUP.EXE),
#                                 for Game Explorer's res: protocol; the caller then runs with
#                                 WINE_MSHTML_OVERRIDES
#   wine_set_cdrom PREFIX FOLDER [LETTER]
#                                 make Q: (or LETTER:) of PREFIX hold FOLDER (the "disc")
#   wine_stop PREFIX              end the prefix's wineserver and everything running in it
#   wine_winpath PATH             the Windows path of a Linux file, through drive Z:
#   wine_reg_query KEY            the key with its values and subkeys, as `wine reg query` shows them
#   wine_programs_list            Wine's programs list, as `wine uninstaller --list` prints it
#   wine_debug_output LOG         the debugger output (OutputDebugString) found in a run's stderr
#   wine_terminal STAY PROGRAM [ARGUMENTS...]
#                                 the program run from a terminal of its own that closes STAY
#                                 seconds after it returned; its exit code and what was printed
#   wine_run_robot ROBOT SCRIPT TRANSCRIPT REQUESTS SHOTS
#                                 run the robot in WINEPREFIX and answer its requests until it
#                                 ends; returns the robot's exit code. A caller that lets the
#                                 robot insert discs defines wine_insert_disc NAME.

WINE_CDROM_LETTER=${WINE_CDROM_LETTER:-q}

# The overrides of a run in which mshtml may be loaded where the prefix's registry allows it
# (wine_mshtml_for): the environment's overrides come before the registry's.
WINE_MSHTML_OVERRIDES="mscoree="

wine_env() {
  export WINEARCH=win32
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono and no Gecko: the setup program needs neither, and their install prompts would block.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
}

wine_require() {
  if ! command -v wine >/dev/null 2>&1 || ! command -v wineserver >/dev/null 2>&1; then
    echo "wine is not installed (Debian packages wine and wine32:i386)" >&2
    return 1
  fi
  if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    echo "the ja_JP.UTF-8 locale is not generated: Japanese texts would be wrong under Wine" >&2
    return 1
  fi
}

# Starts Xvfb on a free display when no X server is given, and leaves WINE_XVFB_PID set so the
# caller can end it (wine_stop_xvfb). A given DISPLAY is used as it is.
wine_start_xvfb() {
  [ -n "${DISPLAY:-}" ] && return 0
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "no DISPLAY and no Xvfb (Debian package xvfb)" >&2
    return 1
  fi
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  WINE_XVFB_PID=$!
  local number
  if ! read -r -t 20 number <"$fifo"; then
    rm -f "$fifo"; kill "$WINE_XVFB_PID" 2>/dev/null
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}

wine_stop_xvfb() {
  if [ -n "${WINE_XVFB_PID:-}" ]; then
    kill "$WINE_XVFB_PID" 2>/dev/null
    wait "$WINE_XVFB_PID" 2>/dev/null
    WINE_XVFB_PID=
  fi
}

# The registry tells Wine's mount manager the drive type; it reads it when the prefix's
# services start, so the value is written while making the template and then kept by copies.
# Wine writes what follows the locale when it makes the prefix (the code pages, the charset of
# the fonts of captions, menus and message boxes, the substitute of MS Shell Dlg) and rewrites
# part of it when a program runs under another locale; the fonts of message boxes stay as made.
# So a prefix that stands for a system set to another language is made in that locale.
wine_make_prefix() { # dir, locale
  local prefix=$1
  wine_env
  local -x LANG=${2:-$LANG} LC_ALL=${2:-$LC_ALL}
  rm -rf "$prefix"; mkdir -p "$prefix"
  WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1 || { echo "wineboot failed for $prefix" >&2; return 1; }
  local letter
  for letter in $WINE_CDROM_LETTER ${WINE_SECOND_CDROM:-}; do
    WINEPREFIX=$prefix wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ \
      /d cdrom /f >/dev/null 2>&1 || { echo "cannot mark $letter: as a CD-ROM" >&2; return 1; }
    mkdir -p "$prefix/cdrom-$letter"
    ln -sfn "../cdrom-$letter" "$prefix/dosdevices/$letter:"
  done
  # A virtual desktop: Wine then draws the window frames and captions itself, so screenshots
  # show what a user sees even on an X server without a window manager.
  WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default \
    /f >/dev/null 2>&1 &&
  WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ \
    /d 1024x768 /f >/dev/null 2>&1 || { echo "cannot set up the virtual desktop" >&2; return 1; }
  WINEPREFIX=$prefix wineserver -w
  wine_unlink_home "$prefix" || return 1
  wine_check_links "$prefix" "$prefix" || return 1
  touch "$prefix/.template-made"
}

# A prefix made the default way links the profile's Desktop, Documents, Downloads, Music,
# Pictures, Videos and Templates to the Unix home folder, so that a program that deletes there (a
# rollback, an uninstaller, a probe) deletes the files of whoever runs Wine. Each link of drive C:
# that leads out of the prefix becomes an empty plain folder. Wine makes those links again when
# it updates a prefix (after an upgrade of Wine, moving a non-empty folder aside): "disable" in
# .update-timestamp keeps it from updating this one.
wine_unlink_home() { # prefix
  local prefix link
  prefix=$(realpath -m "$1")
  while IFS= read -r link; do
    link=${link% -> *}
    case $link in "$prefix"/drive_c/*) ;; *) continue ;; esac
    rm -f "$link" && mkdir "$link" || { echo "cannot replace the link $link by a folder" >&2; return 1; }
  done < <(wine_links_out "$prefix")
  echo disable >"$prefix/.update-timestamp"
}

# The links in a prefix, and in the folders a run owns (a case's folder with its CD-ROM drives),
# that lead out of them all, each as "LINK -> TARGET" (the target as it resolves, through every
# link on the way). A link that stays within the prefix or one of those folders is fine: drive
# c:, a CD-ROM drive on the case's disc. The drives of dosdevices are held to the same rule but
# for two kinds that Wine makes in every prefix: z:, the Linux root, through which the programs
# are handed the harness's own files (the robot, its script and transcript), and the serial and
# parallel ports (com1 -> /dev/ttyS0), devices and no files. Any other drive (d: -> the home
# folder) leads out.
wine_links_out() { # prefix, folders the run owns...
  local prefix owned=() link target where ok
  prefix=$(realpath -m "$1"); shift
  for where in "$prefix" "$@"; do owned+=("$(realpath -m "$where")"); done
  while IFS= read -r -d '' link; do
    target=$(realpath -m "$link")
    case $link in
      "$prefix"/dosdevices/z:) [ "$target" = / ] && continue ;;
      "$prefix"/dosdevices/*) case $target in /dev/*) continue ;; esac ;;
    esac
    ok=0
    for where in "${owned[@]}"; do
      case $target/ in "$where"/*) ok=1; break ;; esac
    done
    [ "$ok" = 1 ] || printf '%s -> %s\n' "$link" "$target"
  done < <(find "${owned[@]}" -type l -print0 2>/dev/null) | sort -u
}

wine_check_links() { # prefix, folders the run owns...
  local out; out=$(wine_links_out "$@")
  [ -z "$out" ] && return 0
  echo "the prefix $1 holds links that lead out of it (a program that deletes there would delete outside):" >&2
  printf '%s\n' "$out" | head -n 20 | sed 's/^/  /' >&2
  return 1
}

# Most of a prefix's 590 MB are the programs and libraries of the Windows folder, which Wine only
# maps and reads: a copy hard-links those and copies everything else (the registry, INI files,
# whatever a program may rewrite in place), so it takes a moment and little space. A program
# that wrote into one of the linked files would write into the template; wine_template_changed
# finds that, and the harness then fails the case.
WINE_LINKED_TYPES='dll exe sys drv nls acm cpl ocx tlb vxd ax com mui ttf ttc fon otf'
wine_copy_prefix() {
  local from=$1 to=$2 type
  rm -rf "$to"
  cp -a --link "$from" "$to" || return 1
  local keep=()
  for type in $WINE_LINKED_TYPES; do keep+=(! -iname "*.$type"); done
  (cd "$from" && find . -type f "${keep[@]}" -print0 | xargs -0 -r cp -a --parents --remove-destination -t "$to")
}

# The files of a template prefix written since it was made (wine_make_prefix leaves the stamp
# .template-made); nothing when it is as it was made.
wine_template_changed() {
  local template=$1
  [ -f "$template/.template-made" ] || { echo "$template/.template-made (the stamp is missing)"; return; }
  find "$template" -type f -newer "$template/.template-made" -print | head -n 10
}

# A system that has the Japanese fonts of Windows: Japanese Windows, or Windows in another
# language with its Japanese fonts installed. Wine has none of them; for a face it lacks it takes
# a font of the system that has the characters asked for, and which one follows the locale: in
# the Japanese one the IPA font, in an English one Droid Sans Fallback where that is installed,
# which has no Latin letters, so that a dialog in ＭＳ Ｐゴシック measures its units on the
# missing letters and comes out nearly twice as wide. Windows' own substitution table
# (FontSubstitutes) names the IPA fonts for those faces, in their Japanese and English names; a
# .reg file of regedit's Unicode form holds the Japanese names whatever the code page.
WINE_JAPANESE_FONTS='ＭＳ ゴシック=IPAGothic
MS Gothic=IPAGothic
ＭＳ Ｐゴシック=IPAPGothic
MS PGothic=IPAPGothic
MS UI Gothic=IPAPGothic
ＭＳ 明朝=IPAMincho
MS Mincho=IPAMincho
ＭＳ Ｐ明朝=IPAPMincho
MS PMincho=IPAPMincho'
wine_japanese_fonts() { # prefix; in the locale the prefix stands for
  local prefix=$1 reg=$1/japanese-fonts.reg face font
  {
    printf '\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
    while IFS== read -r face font; do printf '"%s"="%s"\r\n' "$face" "$font"; done <<<"$WINE_JAPANESE_FONTS"
  } | iconv -f UTF-8 -t UTF-16LE >"$reg" || return 1
  WINEPREFIX=$prefix wine reg import "$(wine_winpath "$reg")" >/dev/null 2>&1 ||
    { echo "cannot write the Japanese fonts' substitutes"; return 1; }
  rm -f "$reg"
}

# Game Explorer reads a game's definition through the res: protocol, which mshtml provides
# without Gecko. Any program that wants mshtml's HTML engine makes it look for Gecko, of which
# Debian has no package, and ask appwiz.cpl to install it, which may offer a download in a
# window that waits for an answer. So mshtml is switched off in the prefix's registry for every
# program and on again for one, by its file name; the run then has to leave mshtml out of
# WINEDLLOVERRIDES, which Wine heeds before the registry (WINE_MSHTML_OVERRIDES). The prefix's
# own programs, started by this import, run with mshtml off. The template is made with mshtml
# off, so mshtml's registration never ran and the res: protocol has no handler key: it is added
# here, naming mshtml's class for the protocol (whose class key is there all the same).
wine_mshtml_for() { # prefix, program file name
  local prefix=$1 program=$2 reg=$1/mshtml.reg
  {
    printf 'REGEDIT4\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\n"mshtml"=""\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\DllOverrides]\n"mshtml"="builtin"\n\n' "$program"
    printf '[HKEY_CLASSES_ROOT\\PROTOCOLS\\Handler\\res]\n"CLSID"="{3050F3BC-98B5-11CF-BB82-00AA00BDCE0B}"\n'
  } >"$reg"
  WINEPREFIX=$prefix wine reg import "$(wine_winpath "$reg")" >/dev/null 2>&1 ||
    { echo "cannot switch mshtml on for $program"; return 1; }
  rm -f "$reg"
}

# Points Q: of the prefix at a folder. The folder is the disc: changing what it holds while a
# program runs is taking out and inserting a disc.
wine_set_cdrom() {
  local prefix=$1 folder=$2 letter=${3:-$WINE_CDROM_LETTER}
  mkdir -p "$folder"
  ln -sfn "$(cd "$folder" && pwd)" "$prefix/dosdevices/${letter,,}:"
}

wine_stop() {
  local prefix=$1
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix wineserver -w 2>/dev/null
  return 0
}

wine_winpath() {
  local p; p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# A symbolic link on drive C: of WINEPREFIX, as someone who can write a folder of the game plants
# one: at the Windows path LINK (which must not be there), to the Windows path TARGET on drive C:
# too, so that the link leads nowhere out of the prefix. Letter case as the folders hold it.
wine_make_link() { # link, target
  local link=$1 target=$2
  case ${link,,}:${target,,} in c:\\*:c:\\*) ;; *) echo "links are made on drive C: only: $link, $target" >&2; return 1 ;; esac
  local from=$WINEPREFIX/drive_c/${link:3} to=$WINEPREFIX/drive_c/${target:3}
  from=${from//\\//} to=${to//\\//}
  [ ! -e "$from" ] && [ ! -L "$from" ] || { echo "$link is there already" >&2; return 1; }
  ln -s "$to" "$from"
}

# Requests are files N.req in the requests folder, written by the robot; the answer is N.done,
# "ok" or what went wrong. Served until the robot has ended.
wine_serve_requests() { # requests folder, screenshot folder, robot pid
  local requests=$1 shots=$2 robot=$3
  while kill -0 "$robot" 2>/dev/null; do
    local req
    for req in "$requests"/*.req; do
      [ -e "$req" ] || continue
      local verb arg answer=ok
      read -r verb arg <"$req"
      arg=${arg#\"}; arg=${arg%\"}
      case $verb in
        insert|eject)
          if ! declare -F wine_insert_disc >/dev/null; then answer="no discs to insert here"
          elif ! wine_insert_disc "${arg:-}" >"$req.log" 2>&1; then answer="failed: $(head -c 300 "$req.log")"
          fi ;;
        screenshot)
          import -display "$DISPLAY" -window root "$shots/$arg.png" 2>"$req.log" \
            || answer="failed: $(head -c 300 "$req.log")" ;;
        look)   # "SHOT ID X Y W H": does the screenshot show anything in that rectangle?
          local shot id x y w h colours
          read -r shot id x y w h <<<"$arg"
          if colours=$(convert "$shots/$shot.png" -crop "${w}x${h}+${x}+${y}" +repage -format %k info: 2>"$req.log"); then
            [ "$colours" = 1 ] && colours=blank || colours=drawn
            echo "look $shot $id: $colours" >"${req%.req}.out"
          else
            answer="failed: $(head -c 300 "$req.log")"
          fi ;;
        terminal)   # "T", then the program and each argument on a line of its own
          local words=()
          mapfile -t words < <(tail -n +2 "$req")
          wine_terminal "${arg:-0}" "${words[@]}" >"${req%.req}.out" 2>"$req.log" ||
            answer="failed: $(head -c 300 "$req.log")" ;;
        mean)   # "SHOT X Y W H": the mean colour of the screenshot in that rectangle, "R G B"
          local shot x y w h
          read -r shot x y w h <<<"$arg"
          convert "$shots/$shot.png" -crop "${w}x${h}+${x}+${y}" +repage \
            -format '%[fx:round(255*mean.r)] %[fx:round(255*mean.g)] %[fx:round(255*mean.b)]\n' info: \
            >"${req%.req}.out" 2>"$req.log" || answer="failed: $(head -c 300 "$req.log")" ;;
        link)   # the link, then its target, each on a line of its own
          local paths=()
          mapfile -t paths < <(tail -n +2 "$req" | tr -d '\r')
          wine_make_link "${paths[0]:-}" "${paths[1]:-}" 2>"$req.log" || answer="failed: $(head -c 300 "$req.log")" ;;
        reg-query) wine_reg_query "$arg" >"${req%.req}.out" ;;
        programs-list) wine_programs_list >"${req%.req}.out" ;;
        debug-output) wine_debug_output "$requests/stderr.log" >"${req%.req}.out" ;;
        *) answer="unknown request $verb" ;;
      esac
      echo "$answer" >"${req%.req}.tmp" && mv "${req%.req}.tmp" "${req%.req}.done"
      mv "$req" "$req.served"
    done
    sleep 0.1
  done
}

# Runs a Windows program from a terminal of its own, as a player types it into one: a pseudo-
# terminal (util-linux script) whose shell runs wine, waits for the program, stays open STAY
# seconds more and closes, which hangs up what is left in the terminal's session (what the
# program started and did not set apart). Writes "exit N", then each line the terminal showed
# until it closed (its control sequences and CRs taken out) as "printed: LINE", or "printed
# nothing".
wine_terminal() { # seconds the terminal stays open after the program returned, program, arguments
  local stay=$1; shift
  local shown rc
  shown=$(mktemp) rc=$(mktemp)
  SHELL=/bin/bash script -qfc "$(printf '%q ' wine "$@"); echo \$? >$(printf '%q' "$rc"); sleep $stay" \
    /dev/null >"$shown" 2>&1 </dev/null
  echo "exit $(cat "$rc")"
  local lines
  lines=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' "$shown" | tr -d '\r' |
    iconv -f UTF-8 -t UTF-8 -c | grep -v '^[[:space:]]*$' | sed 's/^/printed: /')
  printf '%s\n' "${lines:-printed nothing}"
  rm -f "$shown" "$rc"
}

# A registry key with its values and subkeys as `wine reg query` shows them, in UTF-8 (reg.exe
# writes the ANSI code page, 932 in the Japanese locale, whatever locale the programs it looks
# at run in) and without CRs; a key that is not there reads as Wine says so, followed by reg's
# exit code.
wine_reg_query() { # key
  local out rc
  out=$(LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wine reg query "$1" /s 2>&1); rc=$?
  printf '%s\n' "$out" | iconv -f CP932 -t UTF-8 | tr -d '\r'
  [ "$rc" -eq 0 ] || echo "reg query: exit code $rc"
}

# Wine's own programs list, as `wine uninstaller --list` prints it: a line "KEY|||DisplayName" for
# each uninstall entry that has an UninstallString (in UTF-8; it writes the ANSI code page), or
# "(none)" when it lists nothing.
wine_programs_list() {
  local out
  out=$(wine uninstaller --list 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r')
  printf '%s\n' "${out:-(none)}"
}

# The lines that the programs wrote to the debugger so far (OutputDebugString), each as
# "debug: TEXT". Wine writes them to the standard error of the programs as warnings of its seh
# channel when WINEDEBUG asks for those (warn+seh), C-escaped and in quotes.
wine_debug_output() { # the programs' standard error
  sed -n 's/^.*:warn:seh:OutputDebugStringA "\(.*\)"$/\1/p' "$1" 2>/dev/null |
    sed 's/\\n$//; s/\\n/ /g; s/^/debug: /'
}

wine_run_robot() { # robot.exe, script, transcript, requests folder, screenshot folder
  local robot=$1 script=$2 transcript=$3 requests=$4 shots=$5
  # Requests are numbered from 1 in every run: answers left from an earlier run must go.
  rm -rf "$requests"
  mkdir -p "$requests" "$shots"
  # Every robot command has its own time-out; this bounds a robot that hangs all the same.
  # Standard error goes on to the caller and is kept for debug-output requests too.
  ROBOT_REQUESTS=$(wine_winpath "$requests") timeout "${ROBOT_TIME_LIMIT:-150}" \
    wine "$robot" "$(wine_winpath "$script")" \
    "$(wine_winpath "$transcript")" 2> >(tee "$requests/stderr.log" >&2) &
  local pid=$!
  wine_serve_requests "$requests" "$shots" "$pid" &
  local server=$!
  wait "$pid"; local rc=$?
  wait "$server"
  return "$rc"
}
