#!/usr/bin/env bash
# Cross-builds the engine, quarvel-cli.exe, the window Quarvel.exe and the tests for Windows
# with mingw-w64 and runs them under Wine (the window on a virtual X display):
# scripts/windows-test.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh # Wine, the cross-compiler, Scintilla's source
dir=${1:-build-windows}
start=$SECONDS

# A Wine prefix of our own, made once: its first start takes several seconds.
export WINEPREFIX=$PWD/$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$dir"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  /usr/lib/wine/wineserver -w # until the prefix is complete
fi
trap '/usr/lib/wine/wineserver -w' EXIT # Wine's server ends once nothing runs in it
prefix_done=$SECONDS

# Listings are compared byte for byte with the native build's, when there is one. -O1:
# these programs are tests, and the build is most of the cost.
native_cli=$PWD/build/cli/quarvel-cli
[ -x "$native_cli" ] || native_cli=""
scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DQUARVEL_BUILD_APP=ON -DQUARVEL_BUILD_BENCH=OFF -DQUARVEL_OTHER_CLI="$native_cli"
build_done=$SECONDS

ctest --test-dir "$dir" --output-on-failure -j2
echo "Windows build under Wine: prefix $((prefix_done - start)) s, build" \
  "$((build_done - prefix_done)) s, tests $((SECONDS - build_done)) s"
