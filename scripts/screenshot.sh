#!/usr/bin/env bash
# Takes docs/window.png: the window on a virtual X display, just after converting a small
# file given on its command line.   scripts/screenshot.sh [QUARVEL_EXECUTABLE [PNG]]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/quarvel}")
png=$(realpath -m "${2:-docs/window.png}")

if [ -z "${DISPLAY_FOR_QUARVEL_SCREENSHOT:-}" ]; then
  DISPLAY_FOR_QUARVEL_SCREENSHOT=1 exec scripts/with-xvfb.sh "$0" "$program" "$png"
fi

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

head -c 3000 app/quarvel.png >"$work/logo.png" # any bytes will do: the start of the icon
(cd "$work" && HOME="$work" exec "$program" logo.png) &
pid=$!
for _ in $(seq 300); do
  [ -s "$work/logo.png.hex" ] && xwininfo -name "Quarvel converter" 2>/dev/null | grep -q IsViewable && break
  sleep 0.1
done
[ -s "$work/logo.png.hex" ] || { echo "screenshot: no listing was saved" >&2; exit 1; }
sleep 1 # the last paint

xwd -silent -name "Quarvel converter" | xwdtopnm 2>/dev/null | pnmtopng >"$png"
echo "wrote $png"
