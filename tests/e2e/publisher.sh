#!/usr/bin/env bash
# The publisher's command (scripts/make-discs.sh) as a publisher runs it, on a disc set of a title
# other than the sample's: discs/yoru1 and yoru2 with the update package packages/yoru, whose
# SETUP.INI puts every key to use (kept in UTF-8, as the command takes it). The game's program
# is the robot's mark.exe (YORU.EXE), the bitmaps are drawn here (bitmaps.txt), and the programs
# are signed with a certificate made here with openssl, its password in a file.
#
# Checks what the Wine case cannot see: both signatures verify and a changed byte fails the
# verification, the password is in no file the command wrote, the sample's build is as it was.
# Then it reads the images back into E2E_WORK_DIR/images/yoru1 and yoru2, the discs that
# cases/install-publisher-discs.case inserts (image-yoru1, image-yoru2).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${WIN32_BUILD_DIR:-$top/build/win32}
work=${E2E_WORK_DIR:-$top/build/host/e2e}
mkbmp=${E2E_MKBMP:-$top/build/host/bin/mkbmp}
base=$work/publisher
src=$base/src out=$base/out cert=$base/certificate

fail() { echo "FAILED: $*"; exit 1; }
for tool in xorriso osslsigncode openssl; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed (scripts/setup-machine.sh)"; exit 77; }
done
[ -f "$build/e2e/mark.exe" ] || fail "$build/e2e/mark.exe is missing: build the win32 build (scripts/build.sh win32)"

# The game's folders, as a publisher keeps them.
rm -rf "$src" "$cert"; mkdir -p "$src" "$cert"
for n in 1 2; do cp -R "$here/discs/yoru$n" "$src/disc$n"; done
while read -r file style width height; do
  [ -n "$file" ] && "$mkbmp" bitmap "$style" "$width" "$height" "$src/disc1/$file" >/dev/null || exit 1
done <"$src/disc1/bitmaps.txt"
rm "$src/disc1/bitmaps.txt"
cp "$build/e2e/mark.exe" "$src/disc1/YORU.EXE"

# A code-signing certificate of the publisher's, and its password in a file of its own.
umask 077
password="pw-$RANDOM$RANDOM"
printf '%s\n' "$password" >"$cert/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Yorusoft test publisher" \
  -addext extendedKeyUsage=codeSigning -keyout "$cert/key.pem" -out "$cert/cert.pem" 2>/dev/null &&
  openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/cert.pem" -out "$cert/yorusoft.pfx" \
    -passout "file:$cert/password.txt" || fail "openssl could not make the test certificate"
umask 022

# The sample's build, before.
fingerprint() { sha256sum "$build/setup.exe" "$build/UNINST.EXE" "$build/disc/SETUP.INI" "$build/disc/SETUP.EXE"
                grep '^GAME_TITLE:\|^UPDATE_PACKAGE_DIR:' "$build/CMakeCache.txt"; }
before=$(fingerprint)

started=$SECONDS
"$top/scripts/make-discs.sh" --title "よるのさんぽみち" --out "$out" --update "$here/packages/yoru" \
  --sign "$cert/yorusoft.pfx" --password-file "$cert/password.txt" "$src/disc1" "$src/disc2" ||
  fail "scripts/make-discs.sh failed"
echo "scripts/make-discs.sh took $((SECONDS - started)) s"

[ "$(fingerprint)" = "$before" ] || fail "the sample's build ($build) changed"
if grep -rqF "$password" "$out"; then fail "the certificate's password is in $(grep -rlF "$password" "$out" | head -n 1)"; fi

# The images read back: the discs of the Wine case. Their programs' signatures verify, and fail
# once a byte is changed.
for n in 1 2; do
  disc=$work/images/yoru$n
  [ ! -d "$disc" ] || chmod -R u+w "$disc"
  rm -rf "$disc"; mkdir -p "$disc"
  xorriso -osirrox on -indev "$out/YORUSANPO_$n.iso" -extract / "$disc" >/dev/null 2>&1 ||
    fail "cannot read $out/YORUSANPO_$n.iso"
  chmod -R u+w "$disc"
done
for program in SETUP.EXE UNINST.EXE; do
  osslsigncode verify -in "$work/images/yoru1/$program" -CAfile "$cert/cert.pem" >/dev/null 2>&1 ||
    fail "the signature of $program on the image does not verify"
  cp "$work/images/yoru1/$program" "$base/changed.exe"
  python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(1024); b = f.read(1)[0]; f.seek(1024); f.write(bytes([b ^ 1]))' \
    "$base/changed.exe"
  if osslsigncode verify -in "$base/changed.exe" -CAfile "$cert/cert.pem" >/dev/null 2>&1; then
    fail "$program with a byte changed still verifies"
  fi
  echo "$program: signed, the signature verifies, and with one byte changed it does not"
done
rm -f "$base/changed.exe"
echo "passed: the publisher's discs are in $work/images"
