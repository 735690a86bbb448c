#!/usr/bin/env bash
# Makes the icons the sources carry from app/quarvel.svg: app/quarvel.png (the window's own,
# 64 px) and win/quarvel.ico (16, 32, 48 and 256 px, for the Windows build, which has no SVG
# renderer). Run it after changing the SVG: scripts/make-icons.sh [OUTPUT-DIR] (both into
# OUTPUT-DIR when given, as the install test does)
# The hicolor PNGs are made by the build (packaging/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
png_out=$(realpath "${1:-app}")
ico_out=$(realpath "${1:-win}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" app/quarvel.svg -o "$work/$size.png"
done
cp "$work/64.png" "$png_out/quarvel.png"
# The 256 px image stays PNG inside the .ico, as Windows expects for that size.
icotool -c -o "$ico_out/quarvel.ico" "$work/16.png" "$work/32.png" "$work/48.png" -r "$work/256.png"
