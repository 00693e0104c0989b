#!/bin/sh
# Converts a UTF-8 text with LF line ends (as texts are kept in git) into the Shift-JIS (code
# page 932) text with CR LF line ends that the Windows side reads; the result carries the time
# of its source. The build converts the disc's and the update package's texts with it, the
# end-to-end harness the test discs' SETUP.INI.   Usage: to-sjis.sh IN OUT
set -eu
tmp="$2.tmp"
iconv -f UTF-8 -t CP932 "$1" | sed 's/$/\r/' > "$tmp"
touch -r "$1" "$tmp"
mv "$tmp" "$2"
