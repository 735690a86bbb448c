#!/usr/bin/env bash
# Starts the real program on a virtual X display, under a window manager (openbox), with a
# file to convert, and checks that its window appears with its caption and client size, its
# frame inside the screen, and that the file's listing is saved:
# window_x11_test.sh QUARVEL_EXECUTABLE [CLIENT_SIZE]. The client area is 601x675 unless
# the screen (QUARVEL_XVFB_SCREEN) or the scale (QT_SCALE_FACTOR) makes it CLIENT_SIZE.
set -euo pipefail
program=$1
expected_size=${2:-601x675}

if [ -z "${DISPLAY_FOR_QUARVEL_TEST:-}" ]; then
  DISPLAY_FOR_QUARVEL_TEST=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" "$0" "$@"
fi

work=$(mktemp -d)
pid=""
openbox_pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null; rm -rf "$work"' EXIT

# A window manager frames the window once it is shown, as on a desktop.
openbox --sm-disable --config-file /dev/null >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done

# 17 bytes 0 to 16, and their listing.
printf '\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020' >"$work/data.bin"
printf ';data.bin_0:\r\nCDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,_\r\n\t0x10\r\n' >"$work/expected.hex"

(cd "$work" && HOME="$work" exec "$program" data.bin) &
pid=$!

# The window is created before it is mapped: wait until it is viewable.
info=""
for _ in $(seq 300); do # up to 30 s: sanitizer builds start slowly
  if info=$(xwininfo -name "Quarvel converter" 2>/dev/null) && grep -q IsViewable <<<"$info"; then
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    pid=""
    echo "FAIL: quarvel exited before showing its window, with status $status"
    exit 1
  fi
  sleep 0.1
done
[ -n "$info" ] || { echo "FAIL: no window named \"Quarvel converter\" appeared"; exit 1; }

# The client's size and its frame's place once the window manager has framed it and the
# window has fitted itself to that frame: "WIDTHxHEIGHT left,top right,bottom".
read -r screen_width screen_height < <(xwininfo -root | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w, h}')
placed() {
  local info id extents
  info=$(xwininfo -name "Quarvel converter") || return 1
  id=$(awk '/Window id:/ {print $4}' <<<"$info")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  awk -v extents="$extents" '
    /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2}
    END {split(extents, e, ","); printf "%dx%d %d,%d %d,%d\n", w, h, x-e[1], y-e[3], x+w+e[2], y+h+e[4]}' <<<"$info"
}
fits() {
  local size left_top right_bottom
  read -r size left_top right_bottom < <(placed) || return 1
  [ "$size" = "$expected_size" ] && [ "${left_top%%,*}" -ge 0 ] && [ "${left_top##*,}" -ge 0 ] &&
    [ "${right_bottom%%,*}" -le "$screen_width" ] && [ "${right_bottom##*,}" -le "$screen_height" ]
}
for _ in $(seq 100); do
  fits && break
  sleep 0.1
done
echo "window \"Quarvel converter\": $(placed) (client, frame's corners) on ${screen_width}x$screen_height"
fits || {
  echo "FAIL: expected a $expected_size client area with its frame inside the screen"
  exit 1
}

for _ in $(seq 300); do
  cmp -s "$work/data.bin.hex" "$work/expected.hex" && break
  sleep 0.1
done
cmp "$work/data.bin.hex" "$work/expected.hex" || { echo "FAIL: quarvel data.bin did not save data.bin.hex"; exit 1; }
echo "quarvel data.bin saved data.bin.hex"
