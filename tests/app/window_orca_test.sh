#!/usr/bin/env bash
# Runs the screen reader Orca against the real program's window, on a virtual X display with
# a session bus of its own, and reads what Orca speaks from its debug log (no speech server
# or audio device needed): window_orca_test.sh QUARVEL_EXECUTABLE. Skips (77) where Orca,
# pyatspi, xdotool or the accessibility bus is not installed.
set -euo pipefail
program=$1
here=$(dirname "$0")

python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python=$candidate
    break
  fi
done
for tool in orca xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; exit 77; }
done
if [ -z "$python" ] || [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIP: needs python3-pyatspi and at-spi2-core"
  exit 77
fi

exec "$here/../../scripts/with-xvfb.sh" \
  dbus-run-session -- "$python" "$here/window_orca_listener.py" "$program"
