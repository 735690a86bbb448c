#!/usr/bin/env bash
# Installs the Debian 12 packages Quarvel builds, tests, fuzzes (clang and its libFuzzer)
# and benchmarks with (the line before the last: the benchmarks' and the screenshot's
# tools, and the two before it the Windows cross-build, Wine and what drives the window
# under it; the last: a FAT file system through FUSE for the save tests); the line after
# dpkg-dev: the icons' renderer and what the install test checks the package, man pages and
# metadata with; the line after the fonts: what reads the window through AT-SPI, as a
# screen reader does, and the screen reader whose speech the window's test reads. It also fetches Scintilla's source for the Windows window into
# .cache/scite. A no-op when all are there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev
  fonts-dejavu-core
  python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus-daemon orca
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils
  desktop-file-utils file dpkg-dev
  librsvg2-bin icoutils lintian appstream man-db bsdextrautils
  g++-mingw-w64-x86-64-posix googletest wine64 wixl msitools
  openbox xdotool
  xxd time bc strace valgrind xclip x11-apps netpbm
  fusefat dosfstools
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=""

# apt-get source needs the Debian entry to list source packages too.
debian_sources=/etc/apt/sources.list.d/debian.sources
if [ ! -d .cache/scite ] && [ -f "$debian_sources" ] && ! grep -q '^Types:.*deb-src' "$debian_sources"; then
  $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$debian_sources"
  $sudo apt-get update
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ -n "$updated" ] || $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Scintilla, the Windows window's text area, comes with Debian's scite source package;
# the cross-build compiles it from here (nothing of it is in the repository).
if [ ! -d .cache/scite ]; then
  fetch=$(mktemp -d)
  chmod 755 "$fetch" # apt downloads as its own user
  (cd "$fetch" && apt-get source -qq scite > /dev/null)
  mkdir -p .cache
  mv "$fetch"/scite-*/ .cache/scite
  rm -rf "$fetch"
fi
