#!/usr/bin/env bash
# Installs the Debian 12 packages Quarvel builds, tests, fuzzes (clang and its libFuzzer)
# and benchmarks with (the line before the last: the benchmarks' and the screenshot's
# tools, and before it the Windows cross-build and Wine; the last: a FAT file system through
# FUSE for the save tests); the line after dpkg-dev: the icons' renderer and what the
# install test checks the package, man pages and metadata with. A no-op when all are there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils
  desktop-file-utils file dpkg-dev
  librsvg2-bin icoutils lintian appstream man-db bsdextrautils
  g++-mingw-w64-x86-64-posix googletest wine64
  xxd time bc strace valgrind xclip x11-apps netpbm
  fusefat dosfstools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
