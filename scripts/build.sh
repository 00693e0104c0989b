#!/usr/bin/env bash
# Builds everything from a clean checkout: the host build (tests, tools), its sanitizer variant,
# and the win32 build (setup.exe, the sample disc, the robot). Build folders go under build/.
# Usage: scripts/build.sh [host|asan|win32]...   (default: all three)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
what=("$@"); [ ${#what[@]} -gt 0 ] || what=(host asan win32)

configure() { # dir, extra args...
  local dir=$1; shift
  cmake -S "$top" -B "$top/build/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

for w in "${what[@]}"; do
  case $w in
    host)  configure host ;;
    asan)  configure host-asan -DSANITIZE=ON ;;
    win32) { [ -x "$top/build/host/bin/fa2" ] && [ -x "$top/build/host/bin/mkbmp" ]; } || "$0" host
           configure win32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
             -DHOST_TOOLS_DIR="$top/build/host/bin" ;;
    *) echo "build.sh: unknown build '$w' (host, asan, win32)" >&2; exit 2 ;;
  esac
  dir=$w; [ "$w" = asan ] && dir=host-asan
  cmake --build "$top/build/$dir" -j "$jobs"
done
