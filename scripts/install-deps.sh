#!/usr/bin/env bash
# Installs the Debian 12 packages Quarvel builds, tests, fuzzes (clang and its libFuzzer)
# and benchmarks with (the line before the last: the benchmarks' and the screenshot's
# tools, and the two before it the Windows cross-build, Wine and what drives the window
# under it; the last: a FAT file system through FUSE for the save tests); the line after
# dpkg-dev: the icons' renderer and what the install test checks the package, man pages and
# metadata with; the line after the fonts: what reads the window through AT-SPI, as a
# screen reader does, and the screen reader whose speech the window's test reads. It also
# fetches Debian's source package of Scintilla, for the Windows window, into
# .cache/scite-source and unpacks it into .cache/scite. A no-op when all are there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config clang-format git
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
source_package=.cache/scite-source
have_source_package() { compgen -G "$source_package/scite_*.dsc" > /dev/null; }
debian_sources=/etc/apt/sources.list.d/debian.sources
if ! have_source_package && [ -f "$debian_sources" ] && ! grep -q '^Types:.*deb-src' "$debian_sources"; then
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

# Scintilla, the Windows window's text area, comes with Debian's scite source package; the
# cross-build compiles it from .cache/scite (nothing of it is in the repository). The package
# itself (.dsc and tarballs) stays in .cache/scite-source: the source archive beside the
# download carries it, and the tree is unpacked again whenever it is not that package's.
if ! have_source_package; then
  fetch=$(mktemp -d)
  chmod 755 "$fetch" # apt downloads as its own user
  (cd "$fetch" && apt-get source --download-only -qq scite > /dev/null)
  mkdir -p .cache
  rm -rf "$source_package"
  mv "$fetch" "$source_package"
fi
dsc=("$source_package"/scite_*.dsc)
if [ ${#dsc[@]} -ne 1 ]; then
  echo "$0: more than one scite package in $source_package: keep one" >&2
  exit 1
fi
package_version=$(sed -n 's/^Version: //p' "${dsc[0]}")
tree_version=$(dpkg-parsechangelog -l .cache/scite/debian/changelog -S Version 2> /dev/null || true)
if [ "$tree_version" != "$package_version" ]; then
  rm -rf .cache/scite
  # Quiet unless it fails: gpgv says it has no key for the uploader's signature (apt checked
  # the files against Debian's signed index as it fetched them).
  if ! said=$(dpkg-source -q --no-copy -x "${dsc[0]}" .cache/scite 2>&1); then
    printf '%s\n' "$said" >&2
    exit 1
  fi
fi
