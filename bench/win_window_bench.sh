#!/usr/bin/env bash
# The Win32 window's figures under Wine for 10 MB and 100 MB inputs, in a Wine prefix of
# the build tree's: scripts/with-xvfb.sh bench/win_window_bench.sh BUILD-DIR [MB...]
set -euo pipefail
dir=$(cd "$1" && pwd)
shift
export WINEPREFIX=${WINEPREFIX:-$dir/wine-prefix} WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100)
for megabytes in "${sizes[@]}"; do # a process each: its peak memory is its own
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  /usr/lib/wine/wine64 "$dir/bench/win_window_bench.exe" "$megabytes"
done
