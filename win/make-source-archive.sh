#!/bin/sh
# Makes the source archive published beside the Windows download:
# win/make-source-archive.sh VERSION SCINTILLA_PACKAGE SCINTILLA_TREE ARCHIVE
# Its folder quarvel-VERSION/ holds the repository as committed (HEAD); debian-sources/, the
# Debian source package (.dsc and tarballs, in SCINTILLA_PACKAGE) that SCINTILLA_TREE, the
# Scintilla built into Quarvel.exe, was unpacked from; and WINDOWS-BUILD.txt, the Debian
# packages the programs were built with and how to build them again.
set -eu
version=$1 package=$2 tree=$3 archive=$(realpath -m "$4")
repository=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(git -C "$repository" rev-parse --show-toplevel 2> /dev/null)" != "$repository" ]; then
  echo "$0: $repository is not a git checkout: the archive holds what is committed" >&2
  exit 1
fi
set -- "$package"/*.dsc
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "$0: no single .dsc in $package (scripts/install-deps.sh fetches it)" >&2
  exit 1
fi
dsc=$1
# The files the .dsc names, as it names them; and the package the tree came from.
files=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ [0-9a-f]\{64\} [0-9]* //p' "$dsc")
(cd "$package" && sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* /\1  /p' \
  "$(basename "$dsc")" | sha256sum --check --quiet -)
scite=$(sed -n 's/^Version: //p' "$dsc")
built=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
if [ "$scite" != "$built" ]; then
  echo "$0: Scintilla was built from scite $built, but $package has $scite" >&2
  exit 1
fi

if [ -n "$(git -C "$repository" status --porcelain --untracked-files=no)" ]; then
  echo "$0: note: changes not committed are not in $(basename "$archive")" >&2
fi
notes=$(mktemp -d)
trap 'rm -rf "$notes"' EXIT
{
  echo "Quarvel $version for Windows (quarvel-$version-win64.zip and quarvel-$version-win64.msi)"
  echo "was built from this source, commit $(git -C "$repository" rev-parse HEAD), on Debian 12"
  echo "with these Debian packages:"
  echo
  dpkg-query -W -f='  ${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
    gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake \
    wixl msitools
  echo "  scite $scite (source package, in debian-sources/: the Scintilla in Quarvel.exe)"
  echo
  echo "To build them again on Debian 12, in this folder (windows-test.sh tests them too):"
  echo "  mkdir .cache && cp -r debian-sources .cache/scite-source"
  echo "  scripts/windows-test.sh  # build-windows/quarvel-$version-win64.zip and .msi"
} > "$notes/WINDOWS-BUILD.txt"

set --
for file in $(basename "$dsc") $files; do set -- "$@" --add-file="$package/$file"; done
git -C "$repository" archive --format=tar.gz --prefix="quarvel-$version/debian-sources/" "$@" \
  --prefix="quarvel-$version/" --add-file="$notes/WINDOWS-BUILD.txt" -o "$archive.part" HEAD
mv "$archive.part" "$archive"
