#!/usr/bin/env bash
# Runs the conformance probe on winsim and under Wine and requires the same answer for every
# case, except the cases listed in known-differences.txt (Wine's own faults, with the reason),
# whose lines must be exactly the ones listed there for each side.
#   compare.sh HOST_PROBE WIN32_PROBE_EXE
# Environment: E2E_WORK_DIR (holds the template prefix that the end-to-end cases make).
# Exit 77 (skipped) when Wine is not installed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/scripts/wine/lib.sh"
host_probe=$1 win_probe=$2
work=${E2E_WORK_DIR:-$top/build/host/e2e}
out=$work/conformance; mkdir -p "$out"

if ! wine_require; then echo "SKIPPED: the probe under Wine needs wine"; exit 77; fi
wine_env
[ -f "$win_probe" ] || { echo "FAILED: $win_probe is missing: build the win32 build"; exit 1; }
[ -d "$work/template/drive_c" ] || { echo "FAILED: no template prefix in $work (e2e.prefix)"; exit 1; }

"$host_probe" >"$out/winsim.txt" 2>"$out/winsim.err"; host_rc=$?
wine_copy_prefix "$work/template" "$out/prefix"
# The probe deletes (in its own folder only). A prefix made the default way links the profile's
# folders (Desktop, Documents ...) to the home folder: in this copy they become plain folders.
while IFS= read -r -d '' link; do
  rm "$link" && mkdir "$link" || { echo "FAILED: cannot replace the link $link"; exit 1; }
done < <(find "$out/prefix/drive_c" -type l -print0)
# The links of the probe's link cases (probe_links.cpp says what they are), in links\ below its
# folder in the temporary folder; the one target outside the prefix is a folder of this run.
temp=$(sed -n 's/^"TEMP"="C:\(.*\)"\r\?$/\1/p' "$out/prefix/user.reg" | sed 's/\\\\/\//g')
[ -n "$temp" ] && [ -d "$out/prefix/drive_c$temp" ] || { echo "FAILED: no temporary folder in the prefix's user.reg"; exit 1; }
links=$out/prefix/drive_c$temp/conformance-probe/links
rm -rf "$out/outside"; mkdir -p "$links/target/d" "$out/outside"
printf inside >"$links/target/d/inside.txt"; printf target >"$links/target/f.txt"
for kind in del rm; do
  mkdir -p "$links/target/$kind-d"; printf x >"$links/target/$kind-d/x.txt"; printf x >"$links/target/$kind-f.txt"
  ln -s "target/$kind-d" "$links/$kind-dirlink"; ln -s "target/$kind-f.txt" "$links/$kind-filelink"
done
ln -s target/d "$links/dirlink"; ln -s target/f.txt "$links/filelink"
printf o >"$out/outside/o.txt"; ln -s "$out/outside/o.txt" "$links/outlink"
# No other link than Wine's drives and the probe's own.
unexpected=$(find "$out/prefix" -type l ! -path "$out/prefix/dosdevices/*" ! -path "$links/*")
[ -z "$unexpected" ] || { echo "FAILED: links in the prefix that the probe must not run with:"; echo "$unexpected"; exit 1; }
# The dialog cases need an X server: Wine makes no window without one. A private one, as each
# end-to-end case has.
unset DISPLAY
wine_start_xvfb || { echo "FAILED: no X server for the dialog cases"; exit 1; }
WINEPREFIX=$out/prefix wine "$win_probe" 2>"$out/wine.err" | tr -d '\r' >"$out/wine.txt"
wine_stop "$out/prefix"; rm -rf "$out/prefix" "$out/outside"
wine_stop_xvfb
changed=$(wine_template_changed "$work/template")
[ -z "$changed" ] || { echo "FAILED: the probe wrote into the template prefix's files:"; echo "$changed"; exit 1; }

known=$here/known-differences.txt
status=0
[ "$host_rc" -eq 0 ] || { echo "FAILED: the probe on winsim ended with $host_rc"; tail -5 "$out/winsim.err"; status=1; }
# Every case of either side, in Wine's order: a case missing on one side is a difference too.
declare -A wine_says winsim_says known_wine known_winsim
while IFS= read -r line; do wine_says[${line%% *}]=$line; done <"$out/wine.txt"
while IFS= read -r line; do winsim_says[${line%% *}]=$line; done <"$out/winsim.txt"

# The known differences: the exact line of each side, for the entries that apply here.
[ "$(id -u)" -eq 0 ] && as_root=1 || as_root=0
applies=1 why=
while IFS= read -r line; do
  case $line in
    'why:'*) why=${line#why:}; applies=1 ;;
    'when:'*) when=$(echo ${line#when:}); [ "$when" = root ] && [ "$as_root" -eq 0 ] && applies=0 ;;
    'wine:'*|'winsim:'*)
      side=${line%%:*} text=${line#*:}; text=${text#"${text%%[! ]*}"}
      [ -n "$why" ] || { echo "FAILED: known-differences.txt: a $side line without a why: line above it"; status=1; }
      [ "$applies" -eq 1 ] || continue
      if [ "$side" = wine ]; then known_wine[${text%% *}]=$text; else known_winsim[${text%% *}]=$text; fi ;;
  esac
done < <(grep -v '^#' "$known")

cases=$( (cut -d' ' -f1 "$out/wine.txt"; cut -d' ' -f1 "$out/winsim.txt") | awk '!seen[$0]++')
differ=0 accepted=0 stale=0
for name in $cases; do
  w=${wine_says[$name]:-} s=${winsim_says[$name]:-}
  kw=${known_wine[$name]:-} ks=${known_winsim[$name]:-}
  if [ -n "$kw$ks" ]; then
    if [ "$w" = "$kw" ] && [ "$s" = "$ks" ] && [ "$w" != "$s" ]; then accepted=$((accepted + 1)); continue; fi
    stale=$((stale + 1))
    echo "known difference changed: $name (bring known-differences.txt up to date)"
    echo "  wine:   ${w:-(no such case)}"
    [ "$w" = "$kw" ] || echo "  listed: $kw"
    echo "  winsim: ${s:-(no such case)}"
    [ "$s" = "$ks" ] || echo "  listed: $ks"
    continue
  fi
  [ "$w" = "$s" ] && continue
  differ=$((differ + 1))
  [ "$differ" -le 60 ] || continue   # the rest are counted; both outputs stay in $out
  echo "differs: $name"
  echo "  wine:   ${w:-(no such case)}"
  echo "  winsim: ${s:-(no such case)}"
done
for name in "${!known_wine[@]}"; do
  if [ -z "${wine_says[$name]:-}${winsim_says[$name]:-}" ]; then
    stale=$((stale + 1)); echo "known difference of a case neither side prints: $name"
  fi
done
total=$(wc -l <<<"$cases")
echo "$total cases, $differ differ, $accepted known differences as listed, $stale listed differently (outputs in $out)"
[ "$differ" -eq 0 ] && [ "$stale" -eq 0 ] && [ "$status" -eq 0 ]
