#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks what a user gets: both programs,
# the desktop entry (valid, and naming the installed program and icon) and the icon.
# Usage: install_test.sh BUILD-DIR
set -u
build=$(realpath "$1")
source "$(dirname "$0")/check.sh"

cmake --install "$build" --prefix "$work/prefix" > install.log 2>&1
check "install succeeds" 0 $?
cd "$work/prefix"
check "programs" "bin/quarvel bin/quarvel-cli" "$(echo bin/*)"
check "programs are executable" "" "$(find bin -type f ! -perm -u+x)"
check "installed command line runs" 0 "$(bin/quarvel-cli --version > /dev/null; echo $?)"
entry=share/applications/quarvel.desktop
check "desktop entry" "$entry" "$(ls $entry 2>&1)"
check "desktop entry validates" "" "$(desktop-file-validate $entry 2>&1)"
check "desktop entry starts the program with the files opened" "Exec=quarvel %F" "$(grep '^Exec=' $entry)"
check "desktop entry names the icon" "Icon=quarvel" "$(grep '^Icon=' $entry)"
check "icon" "PNG image data, 64 x 64" \
  "$(file -b share/icons/hicolor/64x64/apps/quarvel.png 2>&1 | cut -d, -f1-2)"

finish
