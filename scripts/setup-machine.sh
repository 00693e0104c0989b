#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing everything: the host
# compilers and GoogleTest, the MinGW-w64 cross compiler, Wine (with its 32-bit part), a virtual
# X display, a Japanese font and locale, and the compression libraries the benchmark compares
# against. Safe to run again: it installs only packages that are missing, and does nothing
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
)
locale_name=ja_JP.UTF-8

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

# Wine shows the program's Shift-JIS texts only with the ANSI code page 932, which it takes from
# this locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "setup-machine: generating the $locale_name locale"
  if grep -q "^# *$locale_name UTF-8" /etc/locale.gen; then
    "${as_root[@]}" sed -i "s/^# *$locale_name UTF-8/$locale_name UTF-8/" /etc/locale.gen
  elif ! grep -q "^$locale_name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$locale_name UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen
fi

echo "setup-machine: everything is installed"
