#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: scripts/with-xvfb.sh COMMAND [ARGS...]
# Xvfb picks a free display and writes its number once it accepts clients (-displayfd),
# so there is neither a fixed display to collide on nor a wait that guesses. The screen is
# 1280x1024 unless QUARVEL_XVFB_SCREEN says otherwise (WIDTHxHEIGHTxDEPTH).
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 "${QUARVEL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 30 display <"$work/display"; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
