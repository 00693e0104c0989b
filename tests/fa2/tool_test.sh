#!/usr/bin/env bash
# Runs the fa2 tool as a publisher would: pack, list, extract and test round trips, and every kind
# of bad input, which must give a message naming the file and a non-zero exit, never a crash.
# Usage: tool_test.sh PATH_TO_FA2
set -u
fa2=$(realpath "$1")
[ -x "$fa2" ] || { echo "no fa2 at $1"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS TEXT COMMAND...: the command exits with STATUS and its output contains TEXT.
expect() {
  local status=$1 text=$2; shift 2
  local out rc
  out=$("$@" 2>&1); rc=$?
  [ "$rc" -eq "$status" ] || fail "$* exited $rc, expected $status: $out"
  [ "$rc" -lt 128 ] || fail "$* died of a signal"
  case $out in *"$text"*) ;; *) fail "$* said '$out', expected '$text'" ;; esac
}

mkdir in
printf '[SETUP]\r\nGameDir=Test\r\n[UPDATE]\r\n' > in/UPDATE.INI
head -c 70000 "$fa2" > in/tool.bin
: > in/empty.dat
printf 'ab%.0s' $(seq 1 3000) > in/runs.txt
touch -d '2021-03-04 05:06:07 UTC' in/UPDATE.INI
touch -d '1999-12-31 23:59:58 UTC' in/empty.dat

for opts in "" "--level fast" "--store" "--compress-directory" "--level fast --compress-directory"; do
  rm -rf out; mkdir out
  # shellcheck disable=SC2086
  expect 0 "" "$fa2" pack $opts a.fa2 in/UPDATE.INI in/tool.bin in/empty.dat in/runs.txt
  expect 0 "4 entries, all sound" "$fa2" test a.fa2
  expect 0 "2021-03-04 05:06:07" "$fa2" list a.fa2
  expect 0 "" "$fa2" extract a.fa2 -C out
  for f in UPDATE.INI tool.bin empty.dat runs.txt; do
    cmp -s "in/$f" "out/$f" || fail "[$opts] $f differs after extraction"
    [ "$(stat -c %Y "in/$f")" = "$(stat -c %Y "out/$f")" ] || fail "[$opts] $f lost its time"
  done
done
"$fa2" list a.fa2 | grep -q '^runs.txt *c ' || fail "runs.txt not compressed"
"$fa2" pack --store s.fa2 in/runs.txt && "$fa2" list s.fa2 | grep -q '^runs.txt *- ' || fail "--store compressed"

# An archive that comes through a pipe, whose size cannot be told beforehand.
expect 0 "4 entries, all sound" sh -c 'cat a.fa2 | "$0" test /dev/stdin' "$fa2"

# One entry by name, letter case ignored; and the target folder is left otherwise alone.
rm -rf one; mkdir one
expect 0 "" "$fa2" extract a.fa2 update.ini -C one
[ "$(ls one)" = "UPDATE.INI" ] || fail "extract of one entry wrote: $(ls one)"

# Bad input.
expect 2 "usage" "$fa2"
expect 2 "unknown command" "$fa2" frob
expect 2 "--level takes fast or optimal" "$fa2" pack --level best x.fa2 in/UPDATE.INI
expect 2 "at least one file" "$fa2" pack x.fa2
expect 0 "fa2 pack" "$fa2" --help
expect 1 "missing.txt" "$fa2" pack x.fa2 in/missing.txt
cp in/UPDATE.INI in/fifteen_bytes.x
expect 1 "at most 14" "$fa2" pack x.fa2 in/fifteen_bytes.x
cp in/UPDATE.INI in/update.ini.copy 2>/dev/null; mkdir -p dup; cp in/UPDATE.INI dup/update.ini
expect 1 "given twice" "$fa2" pack x.fa2 in/UPDATE.INI dup/update.ini
expect 1 "is a folder" "$fa2" pack x.fa2 in
expect 1 "nothing.fa2" "$fa2" list nothing.fa2
expect 1 "no entry named NOPE" "$fa2" extract a.fa2 NOPE -C out
expect 1 "no such folder" "$fa2" extract a.fa2 -C missing-folder
size=$(stat -c %s a.fa2)
for n in 0 10 16 100 $((size / 2)) $((size - 1)); do
  head -c "$n" a.fa2 > cut.fa2
  expect 1 "cut.fa2" "$fa2" test cut.fa2
  expect 1 "cut.fa2" "$fa2" list cut.fa2
  expect 1 "cut.fa2" "$fa2" extract cut.fa2 -C out
done
printf 'NOT AN ARCHIVE AT ALL' > junk.fa2
expect 1 "wrong magic" "$fa2" test junk.fa2
# A damaged byte inside a compressed entry: test reports it, and no extraction claims success.
"$fa2" pack d.fa2 in/runs.txt
printf '\xff\xff\xff\xff\xff\xff' | dd of=d.fa2 bs=1 seek=20 conv=notrunc status=none
expect 1 "d.fa2" "$fa2" test d.fa2
expect 1 "d.fa2" "$fa2" extract d.fa2 -C out

if [ "$failures" -eq 0 ]; then echo "fa2 tool: all cases passed"; else echo "fa2 tool: $failures failures"; exit 1; fi
