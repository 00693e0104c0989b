#!/usr/bin/env bash
# Configures and builds with the presets of CMakePresets.json: host (tests, tools), asan (the
# same with sanitizers) and win32 (setup.exe, the sample disc, the robot), in build/host,
# build/host-asan and build/win32. The win32 build makes the host tools it runs (fa2, mkbmp,
# setupcheck) itself, in build/win32/host-tools.
# Usage: scripts/build.sh [host|asan|win32]...   (default: all three)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
what=("$@"); [ ${#what[@]} -gt 0 ] || what=(host asan win32)
for w in "${what[@]}"; do
  case $w in
    host|asan|win32) ;;
    *) echo "build.sh: unknown build '$w' (host, asan, win32)" >&2; exit 2 ;;
  esac
  cmake --preset "$w" >/dev/null
  cmake --build --preset "$w" -j "$(nproc)"
done
