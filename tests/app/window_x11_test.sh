#!/usr/bin/env bash
# Starts the real program on a virtual X display and checks that its window appears with
# its caption and client size: window_x11_test.sh QUARVEL_EXECUTABLE
set -euo pipefail
program=$1

if [ -z "${QUARVEL_UNDER_XVFB:-}" ]; then
  QUARVEL_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The window is created before it is mapped: wait until it is viewable.
info=""
for _ in $(seq 300); do # up to 30 s: sanitizer builds start slowly
  if info=$(xwininfo -name "Quarvel converter" 2>/dev/null) && grep -q IsViewable <<<"$info"; then
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: quarvel exited before showing its window"
    exit 1
  fi
  sleep 0.1
done
[ -n "$info" ] || { echo "FAIL: no window named \"Quarvel converter\" appeared"; exit 1; }

width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
state=$(awk '/Map State:/ {print $3}' <<<"$info")
echo "window \"Quarvel converter\": ${width}x${height}, $state"
[ "$width" = 601 ] && [ "$height" = 675 ] && [ "$state" = IsViewable ] || {
  echo "FAIL: expected a viewable 601x675 client area"
  exit 1
}
