#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks what a user gets: both programs,
# the desktop entry (valid, and naming the installed program and icon), the icons at every
# size, the man pages (in step with --help), the AppStream metadata and the bash completion.
# With "package", also builds the Debian package and has lintian check it (plain trees).
# Usage: QUARVEL_VERSION=VERSION install_test.sh BUILD-DIR [package] (the version: project()'s)
set -u
build=$(realpath "$1")
package=${2:-}
version=${QUARVEL_VERSION:?the version the package should carry}
sources=$(realpath "$(dirname "$0")/..")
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

# Icons: every hicolor size, made from the one SVG; the sources' own PNG and .ico too.
for size in 16 24 32 48 64 128 256; do
  check "icon ${size}x${size}" "PNG image data, $size x $size" \
    "$(file -b share/icons/hicolor/${size}x${size}/apps/quarvel.png 2>&1 | cut -d, -f1-2)"
done
check "scalable icon" "SVG Scalable Vector Graphics image" \
  "$(file -b share/icons/hicolor/scalable/apps/quarvel.svg 2>&1)"
check "no other icon sizes" "128x128 16x16 24x24 256x256 32x32 48x48 64x64 scalable" \
  "$(ls share/icons/hicolor | paste -sd ' ')"
check "Windows icon sizes" "16 32 48 256" \
  "$(icotool -l "$sources/win/quarvel.ico" | sed -n 's/.*--width=\([0-9]*\) .*/\1/p' | paste -sd ' ')"
mkdir "$work/icons"
"$sources/scripts/make-icons.sh" "$work/icons"
check "app/quarvel.png is made from the SVG" 0 "$(cmp -s "$work/icons/quarvel.png" "$sources/app/quarvel.png"; echo $?)"
check "win/quarvel.ico is made from the SVG" 0 "$(cmp -s "$work/icons/quarvel.ico" "$sources/win/quarvel.ico"; echo $?)"

# Man pages: they render without a warning, and list every option --help lists.
shown() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E ascii -l "$1" 2> "$work/man-warnings.txt" | col -b; }
name_line() { sed -n '/^NAME/,/^$/{/^NAME/d;p}' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
help_options() { # the options at the start of the help's option lines
  "$1" --help | awk '/^  -/ { for (i = 1; i <= NF && $i ~ /^-/; i++) { sub(/,$/, "", $i); printf "%s ", $i } }'
}
for program in quarvel quarvel-cli; do
  page=share/man/man1/$program.1.gz
  text=$(shown $page)
  check "$program(1) renders" 0 $?
  check "$program(1) renders without warnings" "" "$(cat "$work/man-warnings.txt")"
  options_section=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text")
  for option in $(help_options bin/$program); do
    check "$program(1) has $option" 0 "$(grep -qwF -e "$option" <<<"$options_section"; echo $?)"
  done
done
check "quarvel-cli --help options" "--stdout -o --output -n --name -s --offset -l --length --decode -f --force --help --version -- " \
  "$(help_options bin/quarvel-cli)"
check "quarvel --help options" "-h --help -v --version -- " "$(help_options bin/quarvel)"
check "quarvel-cli(1) name" "quarvel-cli - turn any file into a hex listing, or a listing back into bytes" \
  "$(shown share/man/man1/quarvel-cli.1.gz | name_line)"
check "quarvel(1) name" "quarvel - turn any file into a hex listing, in a window" \
  "$(shown share/man/man1/quarvel.1.gz | name_line)"

# AppStream metadata, launching the installed desktop entry.
metainfo=share/metainfo/org.example.quarvel.metainfo.xml
check "metainfo validates" "✔ Validation was successful." "$(appstreamcli validate --no-net $metainfo 2>&1)"
check "metainfo launches the desktop entry" "quarvel.desktop" \
  "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' $metainfo)"

# Bash completion: options, files, nothing for a name or a number.
completion=share/bash-completion/completions/quarvel-cli
mkdir "$work/files" && touch "$work/files/a.bin" "$work/files/ab.hex" "$work/files/-odd.bin"
completes() { # completes WORD... : what the completion offers for the last word
  (cd "$work/files" && bash -c 'compopt() { :; } # bash takes it only while completing
    source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quarvel_cli
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "' _ "$work/prefix/$completion" "$@")
}
check "completion is registered" "complete -F _quarvel_cli quarvel-cli" "$(bash -c "source $completion; complete -p quarvel-cli")"
check "completes a long option" "--decode" "$(completes quarvel-cli a.bin --de)"
check "completes every option" "-- --decode --force --help --length --name --offset --output --stdout --version -f -l -n -o -s" \
  "$(completes quarvel-cli -)"
check "completes files" "a.bin ab.hex" "$(completes quarvel-cli a)"
check "completes a file after -o, not an option" "-odd.bin" "$(completes quarvel-cli -o -)"
check "completes a file after --output=" "-odd.bin a.bin ab.hex" "$(completes quarvel-cli --output = '')"
check "offers nothing for a name" "" "$(completes quarvel-cli -n a)"
check "offers nothing for an offset" "" "$(completes quarvel-cli --offset '')"
check "completes files after --" "-odd.bin" "$(completes quarvel-cli -- -)"

if [ "$package" = package ]; then
  # The Debian package: built as the README says, and clean for lintian (informational
  # tags aside, each explained in the README).
  (cd "$build" && cpack -G DEB -B "$work/deb" > "$work/cpack.log" 2>&1)
  check "package builds" 0 $?
  deb=$(ls "$work"/deb/quarvel_*_amd64.deb 2>/dev/null)
  check "package file" "quarvel_${version}_amd64.deb" "$(basename "$deb")"
  lintian_said=$(lintian --fail-on error,warning "$deb" 2>&1)
  check "lintian passes" 0 $?
  check "lintian: no errors or warnings" "" "$(grep -E '^[EW]: ' <<<"$lintian_said")"
  check "package holds the licence and the history" \
    "./usr/share/doc/quarvel/changelog.gz ./usr/share/doc/quarvel/copyright" \
    "$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '/doc/quarvel/.' | paste -sd ' ')"
fi

finish
