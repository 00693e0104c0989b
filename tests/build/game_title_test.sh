#!/usr/bin/env bash
# The game title as the configuration takes it (cmake/GameTitle.cmake): one that setup.exe cannot
# hold is refused when configuring, with why; the sample's win32 build refuses another title.
# Each row configures a fresh build folder.   Usage: game_title_test.sh SOURCE_DIR
set -uo pipefail
source=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failed=0
row() { # name, expected text of the refusal ("" for none), cmake arguments...
  local name=$1 expected=$2; shift 2
  local log=$work/$name.log
  cmake -S "$source" -B "$work/$name" "$@" >"$log" 2>&1; local rc=$?
  local said; said=$(tr -s ' \n' ' ' <"$log")
  if [ -z "$expected" ] && [ "$rc" -eq 0 ]; then echo "passed: $name"; return; fi
  if [ -n "$expected" ] && [ "$rc" -ne 0 ] && [[ $said == *"$expected"* ]]; then echo "passed: $name"; return; fi
  echo "FAILED: $name (exit code $rc; expected ${expected:-success}):"; tail -n 15 "$log"; failed=1
}
row ThirtyOneBytes "" -DGAME_TITLE="ほしかげさんぽみち！特別版ＤＣ2"
row ThirtyTwoBytes 'is 32 bytes in code page 932 (Shift-JIS); setup.exe holds a title of 1 to 31 bytes' \
  -DGAME_TITLE="ほしかげさんぽみち！特別版ＤＣ２"
row CharacterWithoutACode 'holds a character that code page 932 (Shift-JIS), the program'"'"'s, has no code for' \
  -DGAME_TITLE="ゆきだるま☃"
row SampleBuildWithAnotherTitle 'is the sample'"'"'s: its discs and Wine cases are written for the title' \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" -DGAME_TITLE="よるのさんぽみち"
exit "$failed"
