#!/usr/bin/env bash
# Starts the real program on a virtual X display with a file to convert, and checks that
# its window appears with its caption and client size and that the file's listing is
# saved: window_x11_test.sh QUARVEL_EXECUTABLE [CLIENT_SIZE]. The client area is 601x675
# unless the screen (QUARVEL_XVFB_SCREEN) is too small for it: then CLIENT_SIZE.
set -euo pipefail
program=$1
expected_size=${2:-601x675}

if [ -z "${DISPLAY_FOR_QUARVEL_TEST:-}" ]; then
  DISPLAY_FOR_QUARVEL_TEST=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" "$0" "$@"
fi

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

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

width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
state=$(awk '/Map State:/ {print $3}' <<<"$info")
echo "window \"Quarvel converter\": ${width}x${height}, $state"
[ "${width}x$height" = "$expected_size" ] && [ "$state" = IsViewable ] || {
  echo "FAIL: expected a viewable $expected_size client area"
  exit 1
}

for _ in $(seq 300); do
  cmp -s "$work/data.bin.hex" "$work/expected.hex" && break
  sleep 0.1
done
cmp "$work/data.bin.hex" "$work/expected.hex" || { echo "FAIL: quarvel data.bin did not save data.bin.hex"; exit 1; }
echo "quarvel data.bin saved data.bin.hex"
