#!/usr/bin/env bash
# Reads the real program's window through AT-SPI, as a screen reader does, on a virtual X
# display with a session bus of its own (its accessibility bus started on demand):
# window_accessibility_test.sh QUARVEL_EXECUTABLE. Skips (77) where pyatspi or the
# accessibility bus is not installed.
set -euo pipefail
program=$1
here=$(dirname "$0")

# Debian's python3, which pyatspi is installed for (another python3 may come first in PATH).
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ] || ! command -v dbus-run-session >/dev/null ||
  [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIP: needs python3-pyatspi, dbus and at-spi2-core"
  exit 77
fi

exec "$here/../../scripts/with-xvfb.sh" \
  dbus-run-session -- "$python" "$here/window_accessibility_reader.py" "$program"
