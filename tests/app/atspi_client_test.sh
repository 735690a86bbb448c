#!/usr/bin/env bash
# Runs an AT-SPI client of the tests (a screen reader's part, or Orca itself) against the
# real program's window, on a virtual X display with a session bus of its own (its
# accessibility bus started on demand): atspi_client_test.sh CLIENT.py QUARVEL_EXECUTABLE
# [TOOL...]. Skips (77) where pyatspi, the accessibility bus or a TOOL is not installed.
set -euo pipefail
client=$1 program=$2
shift 2
here=$(dirname "$0")

# Debian's python3, which pyatspi is installed for (another python3 may come first in PATH).
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python=$candidate
    break
  fi
done
for tool in dbus-run-session "$@"; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; exit 77; }
done
if [ -z "$python" ] || [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIP: needs python3-pyatspi and at-spi2-core"
  exit 77
fi

exec "$here/../../scripts/with-xvfb.sh" \
  dbus-run-session -- "$python" "$here/$client" "$program"
