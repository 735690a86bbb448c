#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Quarvel window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
if [ -x build/app/quarvel ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/quarvel
fi
if [ -x build/app/quarvel ]; then
  echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open."
else
  echo "The window is not built yet."
fi
echo "The command-line companion works without one: build/cli/quarvel-cli FILE writes FILE.hex."
echo
exec build/cli/quarvel-cli --help
