#!/usr/bin/env bash
# Cross-builds the engine, quarvel-cli.exe and the engine tests for Windows with mingw-w64
# and runs the tests and the command-line scripts under Wine: scripts/windows-test.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}

# A Wine prefix of our own, made once: its first start takes several seconds.
export WINEPREFIX=$PWD/$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$dir"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
fi
trap '/usr/lib/wine/wineserver -w' EXIT # Wine's server ends once nothing runs in it

# Listings are compared byte for byte with the native build's, when there is one.
native_cli=$PWD/build/cli/quarvel-cli
[ -x "$native_cli" ] || native_cli=""
scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUARVEL_BUILD_APP=OFF -DQUARVEL_BUILD_BENCH=OFF \
  -DQUARVEL_OTHER_CLI="$native_cli"
ctest --test-dir "$dir" --output-on-failure -j2
