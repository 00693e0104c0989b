#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing everything: the host
# compilers and GoogleTest, the MinGW-w64 cross compiler, Wine (with its 32-bit part), a virtual
# X display, a Japanese font, the Japanese and an English locale, and the compression libraries
# the benchmark compares against. Safe to run again: it installs only packages that are missing, and does nothing
# when nothing is. Uses sudo only when not run as root.
set -euo pipefail

packages=(
  g++ clang cmake python3 libgtest-dev libgmock-dev googletest libclang-rt-14-dev
  g++-mingw-w64-i686
  wine wine32:i386
  xvfb xauth x11-utils xdotool imagemagick
  fonts-ipafont-gothic fonts-ipafont-mincho locales
  libdeflate-dev liblz4-dev zlib1g-dev
  libc-bin  # iconv
  xorriso osslsigncode openssl  # the publisher's disc images and code signing (scripts/make-discs.sh)
)
# ja_JP.UTF-8: Wine shows the program's Shift-JIS texts only with the ANSI code page 932, which
# it takes from this locale. en_US.UTF-8: the Wine case of a player whose system runs in English.
locales=(ja_JP.UTF-8 en_US.UTF-8)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg -s "$1" 2>/dev/null | grep -q '^Status: install ok installed'; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done

if [ ${#missing[@]} -gt 0 ]; then
  # wine32 is an i386 package; dpkg must know that architecture before apt-get update.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup-machine: adding the i386 architecture"
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  echo "setup-machine: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q "${missing[@]}"
fi

# Locales are added beside those there (--keep-existing): a program running meanwhile keeps
# its own.
generate=0
for name in "${locales[@]}"; do
  pattern=$(printf '%s' "$name" | sed 's/\./\\./; s/UTF-8$/utf-\\?8/')
  locale -a 2>/dev/null | grep -qix "$pattern" && continue
  echo "setup-machine: generating the $name locale"
  if grep -q "^# *$name UTF-8" /etc/locale.gen; then
    "${as_root[@]}" sed -i "s/^# *$name UTF-8/$name UTF-8/" /etc/locale.gen
  elif ! grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$name UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  generate=1
done
[ "$generate" -eq 0 ] || "${as_root[@]}" locale-gen --keep-existing

echo "setup-machine: everything is installed"
