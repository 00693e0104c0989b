#!/usr/bin/env bash
# The prefix helpers' guard against deleting outside a prefix (scripts/wine/lib.sh), on a prefix
# laid out as Wine makes one (no Wine needed): wine_unlink_home turns the profile's links to the
# home folder into plain folders and touches nothing of the home folder, and wine_links_out finds
# every link that leads out of the prefix and the folders a run owns, and none that stays within.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/wine/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A home folder with a file of its own, a case folder with its CD-ROM drive, and the prefix of a
# case in it as wineboot leaves it: the profile's folders linked to the home folder, drives c:
# and z:, a serial port, Q: on the case's disc.
home=$work/home case=$work/case prefix=$work/case/prefix
profile=$prefix/drive_c/users/player
make_prefix() {
  rm -rf "$case"
  mkdir -p "$home" "$case/cdrom-q" "$profile/AppData/Roaming/Microsoft/Windows" "$prefix/dosdevices"
  echo "the player's own" >"$home/thesis.doc"
  local folder
  for folder in Desktop Documents Downloads Music Pictures Videos; do ln -s "$home" "$profile/$folder"; done
  ln -s "$home" "$profile/AppData/Roaming/Microsoft/Windows/Templates"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  ln -s / "$prefix/dosdevices/z:"
  ln -s /dev/ttyS0 "$prefix/dosdevices/com1"
  ln -s "$case/cdrom-q" "$prefix/dosdevices/q:"
}

make_prefix
[ "$(wine_links_out "$prefix" "$case" | wc -l)" = 7 ] || fail "a prefix as Wine makes it: not its 7 links to the home folder"
wine_unlink_home "$prefix" || fail "wine_unlink_home failed"
for folder in Desktop Documents Downloads Music Pictures Videos AppData/Roaming/Microsoft/Windows/Templates; do
  [ -d "$profile/$folder" ] && [ ! -L "$profile/$folder" ] || fail "$folder is not a plain folder"
  [ -z "$(ls -A "$profile/$folder")" ] || fail "$folder is not empty"
done
[ -f "$home/thesis.doc" ] || fail "the home folder lost its file"
out=$(wine_links_out "$prefix" "$case")
[ -z "$out" ] || fail "links out after wine_unlink_home: $out"
wine_check_links "$prefix" "$case" 2>/dev/null || fail "wine_check_links refused a prefix without links out"
[ "$(cat "$prefix/.update-timestamp")" = disable ] || fail "the prefix may still be updated (and linked again) by Wine"
# Q: on a folder that the run does not name as its own leads out.
[ -n "$(wine_links_out "$prefix")" ] || fail "Q: on the case's disc, the case's folder not named: not found"

# Links planted in the prefix made safe: each must be found, and fail the check.
while IFS='|' read -r what link target; do
  [ -n "$what" ] || continue
  make_prefix; wine_unlink_home "$prefix"
  rm -rf "${prefix:?}/$link"; mkdir -p "$(dirname "$prefix/$link")"
  ln -s "$target" "$prefix/$link"
  out=$(wine_links_out "$prefix" "$case")
  grep -qF "$prefix/$link -> " <<<"$out" || fail "$what: not found (found: ${out:-nothing})"
  wine_check_links "$prefix" "$case" 2>/dev/null && fail "$what: wine_check_links let it pass"
done <<EOF
a folder in the profile linked to the home folder|drive_c/users/player/Documents/Saves|$home
a profile folder linked again|drive_c/users/player/Desktop|$home
a file linked to a file of the home folder|drive_c/users/player/Desktop/thesis.doc|$home/thesis.doc
a relative link climbing out of the prefix|drive_c/Program Files/Up|../../../../home
a link through drive z: to the home folder|drive_c/users/player/Music|../../../dosdevices/z:$home
a drive on the home folder|dosdevices/d:|$home
the CD-ROM drive on a folder outside the case|dosdevices/q:|$work
drive c: outside the prefix|dosdevices/c:|$home
drive z: on the home folder in place of the root|dosdevices/z:|$home
EOF

# A link in a folder the run owns (a disc holding one) leads out as well.
make_prefix; wine_unlink_home "$prefix"
ln -s "$home" "$case/cdrom-q/EXTRA"
grep -qF "$case/cdrom-q/EXTRA -> $home" <<<"$(wine_links_out "$prefix" "$case")" || fail "a link on the case's disc: not found"

# Links that stay within the prefix or the case are fine.
make_prefix; wine_unlink_home "$prefix"
ln -s ../Documents "$profile/Desktop/Docs"
ln -s "$case/cdrom-q" "$prefix/drive_c/disc"
out=$(wine_links_out "$prefix" "$case")
[ -z "$out" ] || fail "links within the prefix and the case taken for links out: $out"

[ "$failures" = 0 ] && echo "prefix links: every link out found, none within" || exit 1
