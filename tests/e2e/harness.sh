#!/usr/bin/env bash
# Runs the end-to-end cases: the real setup.exe in a Wine prefix under Xvfb, the disc on a drive
# that Wine reports as a CD-ROM, and the robot playing the user.
#
#   harness.sh prefix         make the template prefixes that the cases copy (once per run)
#   harness.sh case FILE      run one case file: its robot script, then "--- expect" and the
#                             transcript the robot must write
#
# Environment: WIN32_BUILD_DIR (setup.exe, e2e/robot.exe, e2e/mark.exe, disc/), E2E_WORK_DIR
# (template prefix and one folder per case, kept for a look after a failure), E2E_MKBMP (the
# host build's bitmap maker, for the pictures of the test discs), E2E_SJISTEXT (its text writer,
# for their SETUP.INI).
# Exit 77 (skipped) when Wine is not installed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/scripts/wine/lib.sh"
build=${WIN32_BUILD_DIR:-$top/build/win32}
work=${E2E_WORK_DIR:-$top/build/host/e2e}
mkbmp=${E2E_MKBMP:-$top/build/host/bin/mkbmp}
sjistext=${E2E_SJISTEXT:-$top/build/host/bin/sjistext}
template=$work/template

need_wine() {
  if ! wine_require; then
    echo "SKIPPED: the Wine cases need wine (see the message above)"
    exit 77
  fi
  wine_env
}

# The template of the cases in the Japanese locale, and for each other locale that a case asks
# for (with lang) one made in that locale, $template-LOCALE: a player's system set to another
# language was set up in it. They are made side by side.
make_template() {
  need_wine
  local started=$SECONDS locale dir pids=() failed=0
  for locale in "" $(sed -n 's/^with lang \([A-Za-z_.0-9-]*\)$/\1/p' "$here"/cases/*.case "$here"/parts/*.part | sort -u); do
    if [ -n "$locale" ] && ! locale_generated "$locale"; then
      echo "no template in $locale: the locale is not generated (its cases will be skipped)"
      continue
    fi
    dir=$template${locale:+-$locale}
    echo "making the template prefix in $dir"
    (WINE_SECOND_CDROM=p wine_make_prefix "$dir.new" "$locale" && rm -rf "$dir" && mv "$dir.new" "$dir") &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || exit 1
  echo "template prefixes ready in $((SECONDS - started)) s"
}

# The robot's insert and eject requests: "NAME [LETTER] [-PATH...]" or "[LETTER]"; without a
# name the drive is emptied. The drive is Q: unless the letter names the second one, P:. The disc
# "sample" is the sample disc of the win32 build, "sample2" its second disc, "image-NAME" a disc
# read back from an image of the publisher's command (publisher.sh), any other name a disc of
# tests/e2e/discs. Each -PATH (relative to the disc's root) is left off the disc: a
# pressing that lacks a file.
# Those keep SETUP.INI in UTF-8 with LF for reading; the drive gets it in Shift-JIS with CR LF,
# as a real disc holds it. The files on the drive are read-only, as on a real disc (folders stay
# writable on the Linux side, so the next insert can empty the drive).
wine_insert_disc() { # "disc name, drive letter, paths left off"
  local name= letter= word words from leave=()
  read -ra words <<<"$1"
  for word in "${words[@]}"; do
    case $word in
      -*) leave+=("${word#-}") ;;
      ?) letter=$word ;;
      *) name=$word ;;
    esac
  done
  letter=${letter:-q}; letter=${letter,,}
  case $letter in p|q) ;; *) echo "no CD-ROM drive $letter: (P: and Q: are)"; return 1 ;; esac
  local drive=$case_dir/cdrom-$letter
  find "$drive" -mindepth 1 -delete
  [ -n "$name" ] || return 0
  case $name in
    sample) from=$build/disc ;;
    sample2) from=$build/disc2 ;;
    image-*) from=$work/images/${name#image-} ;;
    *) from=$here/discs/$name ;;
  esac
  [ -d "$from" ] || { echo "no disc '$name' ($from)"; return 1; }
  cp -R "$from/." "$drive/"
  if [ "$from" = "$here/discs/$name" ] && [ -f "$drive/SETUP.INI" ]; then
    "$sjistext" "$from/SETUP.INI" "$drive/SETUP.INI" || return 1
  fi
  # No picture is kept in git: bitmaps.txt lists "NAME STYLE WIDTH HEIGHT" for mkbmp to draw.
  if [ -f "$drive/bitmaps.txt" ]; then
    local file style width height
    while read -r file style width height; do
      [ -n "$file" ] || continue
      "$mkbmp" bitmap "$style" "$width" "$height" "$drive/$file" >/dev/null || return 1
    done <"$drive/bitmaps.txt"
    rm -f "$drive/bitmaps.txt"
  fi
  # Nor is a large file: large-files.txt lists "NAME SIZE" (truncate's sizes, 8G), each made as a
  # sparse file of zeros, which reads at once from the drive and is written out in full.
  if [ -f "$drive/large-files.txt" ]; then
    local file size
    while read -r file size; do
      [ -n "$file" ] || continue
      truncate -s "$size" "$drive/$file" || return 1
    done <"$drive/large-files.txt"
    rm -f "$drive/large-files.txt"
  fi
  for word in "${leave[@]}"; do
    [ -e "$drive/${word//\\//}" ] || { echo "the disc '$name' has no $word"; return 1; }
    rm -rf "${drive:?}/${word//\\//}"
  done
  find "$drive" -type f -exec chmod a-w {} +
}

# One half of a case file: its robot script, or ("expect") the transcript after "--- expect". A
# line "include NAME" in either half stands for the same half of parts/NAME.part, checks that
# several cases make alike (a part has a script, "--- expect" and its transcript too). The lines
# "with mshtml", "with lang LOCALE" and "with japanese-fonts" in the script are the harness's,
# not the robot's: they set case_mshtml, case_lang and case_fonts.
case_half() { # file, script or expect
  local file=$1 half=$2 line part=script
  while IFS= read -r line || [ -n "$line" ]; do
    if [ "$line" = "--- expect" ]; then part=expect; continue; fi
    [ "$part" = "$half" ] || continue
    if [ "$half" = script ] && [ "$line" = "with mshtml" ]; then
      case_mshtml=1
    elif [ "$half" = script ] && [ "$line" = "with japanese-fonts" ]; then
      case_fonts=1
    elif [ "$half" = script ] && [[ $line =~ ^with\ lang\ ([A-Za-z_.0-9-]+)$ ]]; then
      case_lang=${BASH_REMATCH[1]}
    elif [[ $line =~ ^include\ ([A-Za-z0-9_-]+)$ ]]; then
      local include=$here/parts/${BASH_REMATCH[1]}.part
      [ -f "$include" ] || { echo "FAILED: $file includes $include, which is missing" >&2; return 1; }
      case_half "$include" "$half" || return 1
    else
      printf '%s\n' "$line"
    fi
  done <"$file"
}

locale_generated() { # name, as en_US.UTF-8 (locale -a writes en_US.utf8)
  local normal='s/utf-\?8$/utf8/'
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed "$normal" |
    grep -x "$(printf '%s' "$1" | tr 'A-Z' 'a-z' | sed "$normal")" >/dev/null
}

# A case's folder keeps what shows how the run went (transcript, screenshots, the prefix with what
# the programs wrote) but not the bulk of a large copy: install-large-copy's film is 8 GiB of
# zeros on its disc and again in the installation. Each file over 64 MiB goes;
# removed-large-files.txt in the folder names it with its size.
drop_large_files() { # case folder
  local dir=$1
  find "$dir" -type f -size +64M -printf '%s %P\n' >"$dir/removed-large-files.txt"
  find "$dir" -type f -size +64M -delete
  [ -s "$dir/removed-large-files.txt" ] || rm -f "$dir/removed-large-files.txt"
}

run_case() {
  local file=$1 name; name=$(basename "$file" .case)
  need_wine
  for f in "$build/setup.exe" "$build/e2e/robot.exe" "$build/e2e/mark.exe"; do
    [ -f "$f" ] || { echo "FAILED: $f is missing: build the win32 build (scripts/build.sh win32)"; exit 1; }
  done

  local dir=$work/cases/$name
  case_dir=$dir
  rm -rf "$dir"; mkdir -p "$dir/requests" "$dir/shots"
  case_mshtml=0 case_lang= case_fonts=0
  case_half "$file" script >"$dir/script.txt" && case_half "$file" expect >"$dir/expected.txt" || exit 1
  # Without the locale generated, Wine would name files in plain ASCII: not a player's system.
  if [ -n "$case_lang" ] && ! locale_generated "$case_lang"; then
    echo "SKIPPED: the locale $case_lang is not generated (scripts/setup-machine.sh makes it)"
    exit 77
  fi
  local from=$template${case_lang:+-$case_lang}
  [ -d "$from/drive_c" ] || { echo "FAILED: no template prefix $from: run the case e2e.prefix first"; exit 1; }
  wine_copy_prefix "$from" "$dir/prefix"
  wine_set_cdrom "$dir/prefix" "$dir/cdrom-p" p
  wine_set_cdrom "$dir/prefix" "$dir/cdrom-q" q
  # The programs delete (a rollback, the uninstaller): never where a link would take them out of
  # the case's folder, to the home folder.
  wine_check_links "$dir/prefix" "$dir" || { echo "FAILED: $name: not run in a prefix with links out of it"; exit 1; }
  mkdir -p "$dir/prefix/drive_c/setup"
  cp "$build/setup.exe" "$dir/prefix/drive_c/setup/SETUP.EXE"

  unset DISPLAY   # each case has its own X server, so screenshots show that case alone
  wine_start_xvfb || exit 1
  # Game Explorer as it works with mshtml on: for the setup program alone (SETUP.EXE, whichever
  # folder it runs from).
  if [ "$case_mshtml" = 1 ]; then
    LANG=${case_lang:-$LANG} LC_ALL=${case_lang:-$LC_ALL} wine_mshtml_for "$dir/prefix" SETUP.EXE || { echo "FAILED: $name"; wine_stop "$dir/prefix"; wine_stop_xvfb; exit 1; }
    export WINEDLLOVERRIDES=$WINE_MSHTML_OVERRIDES
  fi
  # A system that has the Japanese fonts (in the case's locale, so as not to switch the prefix
  # to another one before the robot starts).
  if [ "$case_fonts" = 1 ]; then
    LANG=${case_lang:-$LANG} LC_ALL=${case_lang:-$LC_ALL} wine_japanese_fonts "$dir/prefix" ||
      { echo "FAILED: $name"; wine_stop "$dir/prefix"; wine_stop_xvfb; exit 1; }
  fi
  export WINEPREFIX=$dir/prefix SETUP='C:\setup\SETUP.EXE' E2E
  E2E=$(wine_winpath "$build/e2e")
  # warn+seh: what the programs write to the debugger reaches their standard error, for the
  # robot's debug-output.
  # A player's system set to another language: the robot, and so every program of the case,
  # runs under that locale (wine_reg_query reads the registry in the Japanese one all the same).
  LANG=${case_lang:-$LANG} LC_ALL=${case_lang:-$LC_ALL} \
  WINEDEBUG=-all,warn+seh wine_run_robot "$build/e2e/robot.exe" "$dir/script.txt" \
    "$dir/transcript.txt" "$dir/requests" "$dir/shots" >"$dir/robot.log" 2>&1
  local robot_rc=$?
  wine_stop "$dir/prefix"
  wine_stop_xvfb
  # Nor may a run leave one (Wine making the profile's links again).
  wine_check_links "$dir/prefix" "$dir" || { echo "FAILED: $name: the run left links out of the prefix"; return 1; }
  # The copy shares the template's programs and libraries: a case that wrote into one would
  # change every later case.
  local changed; changed=$(wine_template_changed "$from")
  if [ -n "$changed" ]; then
    echo "FAILED: $name wrote into the template prefix's files (the copy links them):"
    echo "$changed"
    return 1
  fi

  touch "$dir/transcript.txt"
  if [ "$robot_rc" -eq 0 ] && cmp -s "$dir/expected.txt" "$dir/transcript.txt"; then
    echo "passed: $name"
    rm -rf "$dir/prefix"   # the copy is large; the transcript and screenshots stay
    drop_large_files "$dir"
    return 0
  fi
  drop_large_files "$dir"
  echo "FAILED: $name (robot exit code $robot_rc; files in $dir)"
  echo "--- expected"; cat "$dir/expected.txt"
  echo "--- transcript"; cat "$dir/transcript.txt"
  echo "--- difference"; diff -u "$dir/expected.txt" "$dir/transcript.txt"
  echo "--- robot output"; tail -n 20 "$dir/robot.log"
  return 1
}

case ${1:-} in
  prefix) make_template ;;
  case) [ -f "${2:-}" ] || { echo "usage: $0 case FILE" >&2; exit 2; }; run_case "$2" ;;
  *) echo "usage: $0 prefix | case FILE" >&2; exit 2 ;;
esac
