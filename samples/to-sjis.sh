#!/bin/sh
# Converts a UTF-8 text with LF line ends into the Shift-JIS (code page 932) text with CR LF
# line ends that the Windows side reads. Usage: to-sjis.sh IN OUT
set -eu
tmp="$2.tmp"
iconv -f UTF-8 -t CP932 "$1" | sed 's/$/\r/' > "$tmp"
mv "$tmp" "$2"
