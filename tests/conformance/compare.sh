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
# The probe's file cases delete what they made: in a prefix with no link out of it.
wine_check_links "$out/prefix" || { echo "FAILED: not run in a prefix with links out of it"; exit 1; }
# The dialog cases need an X server: Wine makes no window without one. A private one, as each
# end-to-end case has.
unset DISPLAY
wine_start_xvfb || { echo "FAILED: no X server for the dialog cases"; exit 1; }
WINEPREFIX=$out/prefix wine "$win_probe" 2>"$out/wine.err" | tr -d '\r' >"$out/wine.txt"
wine_stop "$out/prefix"; rm -rf "$out/prefix"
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
