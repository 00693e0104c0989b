#!/usr/bin/env bash
# The publisher's way from a game's folders to disc images ready to press, in one command:
#
#   1. build    setup.exe and UNINST.EXE for the title and its update package, in a build folder
#               of their own (OUT/build; never build/win32, which is the sample's)
#   2. sign     both, when given the publisher's code-signing certificate (Authenticode, SHA-256,
#               osslsigncode), and verify both signatures
#   3. lay out  the discs in OUT/disc1, OUT/disc2 ...: each a copy of its folder, the first with
#               SETUP.INI in Shift-JIS with CR LF (tools/sjistext: UTF-8 or Shift-JIS as given, any
#               other encoding refused with its line and column) and SETUP.EXE and UNINST.EXE in its
#               root
#   4. check    the discs with setupcheck and that very SETUP.EXE, its dry run too (the report in
#               OUT/setupcheck.txt): an error stops the command here, with the report
#   5. press    one ISO 9660 image per disc with Joliet names and a volume label (xorriso):
#               OUT/LABEL.iso
#   6. read back each image and compare its names and bytes with the disc folder
#
# Usage: scripts/make-discs.sh --title TITLE --out OUT [--update FOLDER] [--label LABEL]
#            [--sign PFX [--password-file FILE] [--timestamp URL]] [--japanese-code-page]
#            DISC1 [DISC2 ...]
#   TITLE      the game's title as SETUP.INI's GameTitle names it (UTF-8 here)
#   FOLDER     the update package: UPDATE.INI and the update files (default res/update, which
#              updates nothing)
#   LABEL      the images' volume label, with _1, _2 ... after it (at most 14 characters of A-Z,
#              0-9 and _; default: GameDir in capitals)
#   PFX        the code-signing certificate with its key; its password comes from FILE or from the
#              environment variable MAKE_DISCS_PFX_PASSWORD, never from the command line (where
#              any user's ps shows it), and the build keeps it nowhere
#   URL        an RFC 3161 timestamp server (optional: a signature without a timestamp stops
#              verifying when the certificate expires)
#   MAKE_DISCS_JOBS  the build's parallel jobs (default 8)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

say() { printf 'make-discs: %s\n' "$*"; }
fail() { printf 'make-discs: FAILED: %s\n' "$*" >&2; exit 1; }
usage() { sed -n '/^# Usage:/,/^# *MAKE_DISCS_JOBS/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
absolute() { (cd "$1" && pwd); }

title= out= update=$top/res/update label= pfx= password_file= timestamp= code_page=OFF discs=()
while [ $# -gt 0 ]; do
  case $1 in
    --title) title=${2:-}; shift 2 ;;
    --out) out=${2:-}; shift 2 ;;
    --update) update=${2:-}; shift 2 ;;
    --label) label=${2:-}; shift 2 ;;
    --sign) pfx=${2:-}; shift 2 ;;
    --password-file) password_file=${2:-}; shift 2 ;;
    --timestamp) timestamp=${2:-}; shift 2 ;;
    --japanese-code-page) code_page=ON; shift ;;
    --help|-h) usage ;;
    -*) echo "make-discs: unknown option $1" >&2; usage ;;
    *) discs+=("$1"); shift ;;
  esac
done
[ -n "$title" ] && [ -n "$out" ] && [ ${#discs[@]} -gt 0 ] || usage
for d in "${discs[@]}"; do [ -d "$d" ] || fail "$d is no folder"; done
[ -f "${discs[0]}/SETUP.INI" ] || fail "${discs[0]} has no SETUP.INI (the first disc given is the one that holds it)"
[ -f "$update/UPDATE.INI" ] || fail "the update package $update has no UPDATE.INI"
for tool in cmake xorriso; do command -v $tool >/dev/null || fail "$tool is not installed (scripts/setup-machine.sh)"; done
if [ -n "$pfx" ]; then
  command -v osslsigncode >/dev/null && command -v openssl >/dev/null ||
    fail "signing needs osslsigncode and openssl (scripts/setup-machine.sh)"
  [ -f "$pfx" ] || fail "no certificate $pfx"
  if [ -n "$password_file" ]; then [ -r "$password_file" ] || fail "cannot read $password_file"
  elif [ -z "${MAKE_DISCS_PFX_PASSWORD+set}" ]; then
    fail "--sign needs the certificate's password: --password-file FILE or MAKE_DISCS_PFX_PASSWORD"
  fi
fi
mkdir -p "$out"
out=$(absolute "$out") update=$(absolute "$update")
for i in "${!discs[@]}"; do discs[$i]=$(absolute "${discs[$i]}"); done
build=$out/build
started=$SECONDS

# ---- 1. build
say "[1/6] building setup.exe and UNINST.EXE for \"$title\" in $build"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DSAMPLE_DISC=OFF -DGAME_TITLE="$title" -DUPDATE_PACKAGE_DIR="$update" -DJAPANESE_CODE_PAGE="$code_page" \
  >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; fail "the build could not be configured (above)"; }
cmake --build "$build" -j "${MAKE_DISCS_JOBS:-8}" --target setup uninstaller >>"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; fail "the build failed (above; all of it in $out/build.log)"; }
say "  setup.exe $(stat -c %s "$build/setup.exe") bytes, UNINST.EXE $(stat -c %s "$build/UNINST.EXE") bytes (the budget of each: 65,536)"
setupcheck=$build/host-tools/bin/setupcheck sjistext=$build/host-tools/bin/sjistext
programs=$out/programs
rm -rf "$programs"; mkdir -p "$programs"
cp "$build/setup.exe" "$programs/SETUP.EXE"
cp "$build/UNINST.EXE" "$programs/UNINST.EXE"

# ---- 2. sign
if [ -n "$pfx" ]; then
  say "[2/6] signing SETUP.EXE and UNINST.EXE with $pfx (Authenticode, SHA-256${timestamp:+, timestamp $timestamp})"
  # The password reaches osslsigncode and openssl on their standard input, from the file or from
  # the environment: no command line holds it, and no file of the build.
  password() { if [ -n "$password_file" ]; then head -n 1 "$password_file" | tr -d '\r\n'; else printf '%s' "$MAKE_DISCS_PFX_PASSWORD"; fi; }
  certificates=$programs/certificates.pem
  password | openssl pkcs12 -in "$pfx" -nokeys -passin stdin -out "$certificates" 2>"$out/sign.log" ||
    { cat "$out/sign.log" >&2; fail "cannot read $pfx (a wrong password?)"; }
  for program in SETUP.EXE UNINST.EXE; do
    ts=(); [ -z "$timestamp" ] || ts=(-ts "$timestamp")
    password | osslsigncode sign -pkcs12 "$pfx" -readpass - -h sha256 -n "$title" "${ts[@]}" \
      -in "$programs/$program" -out "$programs/$program.signed" >>"$out/sign.log" 2>&1 ||
      { cat "$out/sign.log" >&2; fail "signing $program failed"; }
    mv "$programs/$program.signed" "$programs/$program"
    osslsigncode verify -in "$programs/$program" -CAfile "$certificates" >>"$out/sign.log" 2>&1 ||
      { cat "$out/sign.log" >&2; fail "the signature of $program does not verify"; }
    say "  $program signed, and its signature verifies"
  done
else
  say "[2/6] not signing (no --sign): Windows names the publisher of both programs \"Unknown\" in its elevation prompt"
fi

# ---- 3. lay out
say "[3/6] laying out ${#discs[@]} disc(s) in $out"
laid=()
for i in "${!discs[@]}"; do
  n=$((i + 1)) disc=$out/disc$n
  [ ! -d "$disc" ] || chmod -R u+w "$disc"
  rm -rf "$disc" && mkdir -p "$disc" && cp -R "${discs[$i]}/." "$disc/"
  laid+=("$disc")
done
"$sjistext" "${discs[0]}/SETUP.INI" "$out/disc1/SETUP.INI" || fail "SETUP.INI is neither UTF-8 nor Shift-JIS (above)"
for program in SETUP.EXE UNINST.EXE; do
  [ ! -e "$out/disc1/$program" ] || say "  the first disc's $program is replaced by the one just built"
  cp "$programs/$program" "$out/disc1/$program"
done

# ---- 4. check
say "[4/6] checking the discs with setupcheck and that very SETUP.EXE (dry run too: $out/setupcheck.txt)"
status=0
(cd "$out" && "$setupcheck" --dry-run --setup programs/SETUP.EXE "${laid[@]#"$out/"}") >"$out/setupcheck.txt" 2>&1 || status=$?
grep -E '^(SETUP\.EXE|SETUP\.INI|UPDATE\.INI)|^setupcheck' "$out/setupcheck.txt" | sed 's/^/  /'
[ "$status" -eq 0 ] || fail "setupcheck found errors (above): mend them and run this again; nothing was pressed"

# ---- 5. press
ini_value() { iconv -f CP932 -t UTF-8 "$out/disc1/SETUP.INI" | tr -d '\r' | sed -n "s/^$1=//p" | head -n 1; }
if [ -z "$label" ]; then
  label=$(ini_value GameDir | tr 'a-z' 'A-Z' | tr -c 'A-Z0-9_\n' '_' | cut -c1-14)
  [ -n "$label" ] || label=GAME
fi
[[ $label =~ ^[A-Z0-9_]{1,14}$ ]] || fail "the label $label is not 1 to 14 characters of A-Z, 0-9 and _"
images=()
say "[5/6] writing the images (ISO 9660 with Joliet names)"
for i in "${!laid[@]}"; do
  n=$((i + 1)) image=$out/${label}_$n.iso
  rm -f "$image"
  xorriso -as mkisofs -quiet -iso-level 3 -J -V "${label}_$n" -o "$image" "${laid[$i]}" >"$out/xorriso.log" 2>&1 ||
    { cat "$out/xorriso.log" >&2; fail "xorriso could not write $image"; }
  images+=("$image")
  say "  $image: volume ${label}_$n, $(stat -c %s "$image") bytes"
done

# ---- 6. read back
say "[6/6] reading each image back and comparing its names and bytes with its disc folder"
for i in "${!images[@]}"; do
  back=$out/readback
  [ ! -d "$back" ] || chmod -R u+w "$back"
  rm -rf "$back"; mkdir -p "$back"
  xorriso -osirrox on -indev "${images[$i]}" -extract / "$back" >"$out/xorriso.log" 2>&1 ||
    { cat "$out/xorriso.log" >&2; fail "xorriso could not read ${images[$i]} back"; }
  chmod -R u+w "$back"
  diff -r "${laid[$i]}" "$back" >"$out/readback.log" 2>&1 ||
    { cat "$out/readback.log" >&2; fail "${images[$i]} does not hold what ${laid[$i]} holds (above)"; }
  say "  ${images[$i]}: $(find "$back" -type f | wc -l) files, the same names and bytes as ${laid[$i]}"
  rm -rf "$back"
done

say "done in $((SECONDS - started)) s. The images:"
for image in "${images[@]}"; do printf '  %s\n' "$image"; done
say "next: try them under Wine, as a player would:"
printf '  scripts/run-sample.sh'; for image in "${images[@]}"; do printf ' --disc %s' "$image"; done; printf '\n'
say "then press them as they are (every disc of the set; the first one holds SETUP.EXE)."
