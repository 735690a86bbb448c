#!/usr/bin/env bash
# Cross-builds the engine, quarvel-cli.exe, the window Quarvel.exe and the tests for Windows
# with mingw-w64 and runs them under Wine (the window on a virtual X display):
# scripts/windows-test.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh # Wine, the cross-compiler, Scintilla's source
dir=${1:-build-windows}
start=$SECONDS

# A Wine prefix of our own, made once: its first start takes several seconds. Wine asks for
# no .NET or Gecko (mscoree, mshtml) and writes no desktop entries or icons into the home
# folder (winemenubuilder).
export WINEPREFIX=$PWD/$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# (ctest's tests of the tree set the same for themselves, see tests/CMakeLists.txt.)
mkdir -p "$dir"
trap 'scripts/wine-server.sh stop' EXIT
scripts/wine-server.sh start
prefix_done=$SECONDS

# Listings are compared byte for byte with the native build's, when there is one. -O1:
# these programs are tests, and the build is most of the cost. A warning fails the build.
native_cli=$PWD/build/cli/quarvel-cli
[ -x "$native_cli" ] || native_cli=""
scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DQUARVEL_BUILD_APP=ON -DQUARVEL_BUILD_BENCH=OFF -DQUARVEL_OTHER_CLI="$native_cli" \
  -DQUARVEL_WARNINGS_AS_ERRORS=ON
build_done=$SECONDS

ctest --test-dir "$dir" --output-on-failure -j2

# What Wine shows of Windows' names and saves through the program itself; the unit tests
# (tests/windows/) have the rest. In a subshell: check.sh moves to a scratch folder.
exe=$PWD/$dir/cli/quarvel-cli.exe probe=$PWD/$dir/tests/win/window_probe.exe
windows_cli_cases() (
  set +e # failures are counted by check, and reported by finish
  source tests/check.sh
  wine() { /usr/lib/wine/wine64 "$@"; }
  cli() { LC_ALL=C.UTF-8 wine "$exe" "$@"; } # Wine reads the arguments as UTF-8 then
  printf A > a.bin
  listing=$';a.bin_0:\r\nCDATA\t0x41\r\n.'

  # Names Windows keeps for devices, changes or reads as a stream: refused, saying why.
  while IFS='|' read -r name why; do
    cli "$name" 2> err.txt
    check "exit status for '$name'" 1 $?
    check "message for '$name'" "quarvel-cli: $name: $why" "$(cat err.txt)"
  done <<'EOF'
CON|Is a Windows device name, not a file
nul.txt|Is a Windows device name, not a file
COM1|Is a Windows device name, not a file
a.bin.|Ends in a dot or space, which Windows drops from file names
a.bin |Ends in a dot or space, which Windows drops from file names
a.bin:s|Has a stream part (name:stream); only whole files are read and written
EOF
  check "nothing written for refused names" "a.bin|err.txt" "$(ls | paste -sd '|')"

  # A \\?\ path is taken as it is.
  cli "\\\\?\\$(wine winepath -w "$PWD/a.bin" | tr -d '\r')" 2> err.txt
  check "exit status for a \\\\?\\ path" 0 $?
  check "listing of a \\\\?\\ path" "$listing" "$(cat a.bin.hex; echo .)"

  # NUL and CON named as a whole by -o are written into, as /dev/null and a terminal are on
  # Linux, for listings and decoded bytes alike: nothing is made or replaced. CON is the
  # console, which Wine makes of a terminal (it expands tabs and moves the cursor); with no
  # console, as here, it cannot be opened.
  entries() { ls -l --time-style=+%s.%N | grep -v -e '^total' -e ' out.txt$' -e ' err.txt$'; }
  for args in "a.bin" "--decode -f a.bin.hex"; do
    for target in NUL nul:; do
      before=$(entries)
      cli -o "$target" $args > out.txt 2> err.txt
      check "-o $target $args: exit status" 0 $?
      check "-o $target $args: nothing made or replaced" "$before" "$(entries)"
      check "-o $target $args: nothing else written" "" "$(cat out.txt err.txt)"
    done
    cli -o CON $args 2> err.txt
    check "-o CON $args without a console: exit status" 1 $?
    check "-o CON $args without a console: message" \
      "quarvel-cli: ${args##* }: Cannot create file \"CON\". Invalid handle" "$(cat err.txt)"
    before=$(entries)
    LC_ALL=C.UTF-8 script -qec "/usr/lib/wine/wine64 '$exe' -o CON $args" /dev/null > out.txt
    check "-o CON $args in a console: exit status" 0 $?
    check "-o CON $args in a console: nothing made or replaced" "$before" "$(entries)"
    [ "$args" = a.bin ] && shown=$';a.bin_0:\nCDATA 0x41\n.' || shown=A.
    check "-o CON $args in a console: shown" "$shown" \
      "$(sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' out.txt | tr -d '\r' | tr -s ' \t' ' '; echo .)"
  done
  rm out.txt
  # Any other device, or a pipe, named by -o is never replaced.
  while IFS='|' read -r target why; do
    for args in "a.bin" "--decode -f a.bin.hex"; do
      cli -o "$target" $args 2> err.txt
      check "-o $target $args: exit status" 1 $?
      check "-o $target $args: message" \
        "quarvel-cli: ${args##* }: Cannot create file \"$target\". $why" "$(cat err.txt)"
    done
  done <<'EOF'
sub\NUL|Is a Windows device name, not a file
COM1|Is a Windows device name, not a file
\\.\pipe\quarvel|A pipe or device path (\\.\...) holds no files
EOF

  # A replaced listing keeps its attributes.
  wine attrib +s +h "$(wine winepath -w "$PWD/a.bin.hex" | tr -d '\r')" > /dev/null
  before=$(wine attrib a.bin.hex)
  cli a.bin
  check "hidden attribute set" "H" "$(grep -o H <<<"${before:0:12}")"
  check "attributes kept on replace" "$before" "$(wine attrib a.bin.hex)"

  # The reason a save fails is the system's own text for its code, as FormatMessage gives
  # it (the probe asks), less its trailing blanks and period. A failed read has the
  # program's own words for the common codes.
  system_text() { wine "$probe" message "$1" | tr -d '\r\n' | sed 's/[ .]*$//'; }
  access_denied=$(system_text 5) path_not_found=$(system_text 3)
  check "the system has a text for access denied" yes "$([ -n "$access_denied" ] && echo yes)"
  cli a.bin
  wine attrib +r "$(wine winepath -w "$PWD/a.bin.hex" | tr -d '\r')" > /dev/null
  # An input another program holds open, sharing nothing. (An input the user may not read
  # cannot be had here: as root, Wine reads every file whatever its permissions.)
  printf L > held.bin
  /usr/lib/wine/wine64 "$probe" hold held.bin > held.txt & # not through wine(): $! is Wine's
  holder=$!
  for _ in $(seq 300); do grep -q held held.txt && break; sleep 0.1; done
  while IFS='|' read -r args message; do
    cli $args 2> err.txt
    check "$args: exit status" 1 $?
    check "$args: the system's words" "quarvel-cli: $message" "$(cat err.txt)"
  done <<EOF
a.bin|a.bin: Cannot create file "a.bin.hex". $access_denied
-o nowhere/a.hex a.bin|a.bin: Cannot create file "nowhere/a.hex". $path_not_found
held.bin|held.bin: File in use by another program
EOF
  kill $holder
  wait $holder 2> /dev/null
  rm held.bin held.txt
  wine attrib -r "$(wine winepath -w "$PWD/a.bin.hex" | tr -d '\r')" > /dev/null

  # "/?" asks for help, as Windows programs are asked, and the help shows Windows commands.
  cli '/?' > help.txt
  check "/? exit status" 0 $?
  check "/? gives the help" \
    "Usage: quarvel-cli [--stdout | -o OUT] [-n NAME] [-s OFFSET] [-l LENGTH] FILE..." \
    "$(head -n 1 help.txt)"
  check "the help's Windows example" \
    "  fc /b copy.bin rom.bin              compares the decoded bytes with rom.bin" \
    "$(grep -F 'fc /b' help.txt)"
  check "the help speaks of Windows devices" '              "-o NUL" discards it, and "-o CON" shows it in the console, as' \
    "$(grep -F -- '"-o NUL"' help.txt)"
  check "the help has no Unix words" "" "$(grep -E 'FIFO|socket|as cat|/dev/' help.txt)"
  rm help.txt

  # A conversion killed before its listing is in place leaves no temporary file: it is
  # marked for deletion from its creation until then. Killed by Wine's taskkill /F and by
  # SIGKILL of the program's process.
  truncate -s 1500M big.bin # sparse, and long enough to be killed in the middle
  temporaries() { ls | grep -E '^~qv.*\.tmp$'; }
  for how in taskkill SIGKILL; do
    /usr/lib/wine/wine64 "$exe" big.bin 2> /dev/null & # not through wine(): $! is Wine's
    pid=$!
    for _ in $(seq 600); do temporaries > /dev/null && break; sleep 0.1; done
    check "$how: a temporary file while converting" 1 "$(temporaries | wc -l)"
    if [ "$how" = taskkill ]; then
      wine taskkill /F /IM quarvel-cli.exe > /dev/null 2>&1
    else
      kill -KILL "$pid"
    fi
    wait "$pid" 2> /dev/null # "Killed"
    for _ in $(seq 200); do temporaries > /dev/null || break; sleep 0.1; done
    check "$how: nothing left once killed" "a.bin|a.bin.hex|big.bin|err.txt" \
      "$(ls | paste -sd '|')"
  done
  rm big.bin

  # A listing written where the ANSI code page is UTF-8 starts with the byte-order mark;
  # both systems decode it.
  printf '\xEF\xBB\xBF;d.bin_0:\r\nCDATA\t0x41,0x42\r\n' > d.bin.hex
  check "Windows decodes a listing with a byte-order mark" "AB" "$(cli --decode --stdout d.bin.hex)"
  if [ -n "$native_cli" ]; then
    check "Linux decodes a listing with a byte-order mark" "AB" \
      "$("$native_cli" --decode --stdout d.bin.hex)"
  fi
  finish
)
# The download: one folder holding the programs, README.txt for Windows users (CR LF),
# LICENSE.txt and the notices of the code linked in; the installer holds the same files;
# beside them the source archive, of what git has (none from an unpacked source archive).
(cd "$dir" && cpack -G ZIP > /dev/null)
cmake --build "$dir" --target windows_installer > /dev/null
in_git=""
if [ "$(git rev-parse --show-toplevel 2> /dev/null)" = "$PWD" ]; then
  in_git=yes
  cmake --build "$dir" --target source_archive > /dev/null
else
  echo "Not a git checkout: no source archive made or checked"
fi
download_cases() (
  set +e
  source tests/check.sh
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OLDPWD/$dir/CMakeCache.txt")
  zip=$OLDPWD/$dir/quarvel-$version-win64.zip
  top=quarvel-$version-win64
  check "the download's files" \
    "GCC-Runtime-License.txt LICENSE.txt Quarvel.exe README.txt Scintilla-License.txt mingw-w64-License.txt quarvel-cli.exe" \
    "$(zipinfo -1 "$zip" | sed "s|^$top/||" | LC_ALL=C sort | paste -sd ' ')"
  for text in README.txt LICENSE.txt mingw-w64-License.txt; do
    check "$text: every line ends in CR LF" "$(unzip -p "$zip" "$top/$text" | grep -c '')" \
      "$(unzip -p "$zip" "$top/$text" | grep -c $'\r$')"
  done
  check "README.txt is for users" "Quarvel turns any file into a hex listing for pasting into program sources as a data" \
    "$(unzip -p "$zip" "$top/README.txt" | head -n 1 | tr -d '\r')"
  check "winpthreads' notice is shipped" "Files: mingw-w64-libraries/winpthreads/*" \
    "$(unzip -p "$zip" "$top/mingw-w64-License.txt" | grep -m 1 -F 'winpthreads/*' | tr -d '\r')"
  local readme
  readme=$(unzip -p "$zip" "$top/README.txt" | tr -d '\r')
  check "README.txt: no placeholder for the version" 0 "$(grep -c VERSION <<<"$readme")"
  for file in "quarvel-$version-win64.zip" "quarvel-$version-win64.msi" \
    "quarvel-$version-src.tar.gz"; do
    check "README.txt names $file" yes "$(grep -qF "$file" <<<"$readme" && echo yes)"
  done

  # Each program's resources, and its version record as Explorer's properties show it.
  version_record() { # DESCRIPTION INTERNAL_NAME FILE_NAME
    cat <<EOF
1 VERSIONINFO
 FILEVERSION ${version//./, }
 PRODUCTVERSION ${version//./, }
 FILEFLAGSMASK 0x3f
 FILEOS 0x40004
 FILETYPE 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "$1"
      VALUE "FileVersion", "$version"
      VALUE "InternalName", "$2"
      VALUE "LegalCopyright", "Copyright (C) 2026 Quarvel maintainers"
      VALUE "OriginalFilename", "$3"
      VALUE "ProductName", "Quarvel"
      VALUE "ProductVersion", "$version"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1252
  END
END
EOF
  }
  while IFS='|' read -r exe description internal_name; do
    unzip -p "$zip" "$top/$exe" > "$exe"
    x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc > "$exe.rc"
    check "$exe: icon, manifest and version record" \
      $'"MAINICON" 14 /* RT_GROUP_ICON */\n1 24 /* RT_MANIFEST */\n1 VERSIONINFO' \
      "$(grep -E '^1 VERSIONINFO|^"MAINICON" 14|^1 24 ' "$exe.rc" | LC_ALL=C sort)"
    check "$exe: the version record" "$(version_record "$description" "$internal_name" "$exe")" \
      "$(sed -n '/^1 VERSIONINFO/,/^END/p' "$exe.rc")"
  done <<'EOF'
Quarvel.exe|Quarvel converter|Quarvel
quarvel-cli.exe|Quarvel command line|quarvel-cli
EOF
  local in_msi
  in_msi=$(mktemp -d)
  msiextract -C "$in_msi" "$OLDPWD/$dir/quarvel-$version-win64.msi" > /dev/null
  for file in $(zipinfo -1 "$zip" | sed -n "s|^$top/\(..*\)|\1|p"); do
    unzip -p "$zip" "$top/$file" | cmp -s - "$in_msi/Programs/Quarvel/$file"
    check "$file: the same in the zip and the installer" 0 $?
  done
  rm -rf "$in_msi"

  # The installer's entry in Settings > Apps: its icon, and its folder and README, which
  # the install sets once the folder is known.
  local msi=$OLDPWD/$dir/quarvel-$version-win64.msi
  check "the Apps entry's icon" Quarvel.ico \
    "$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ARPPRODUCTICON\t//p')"
  msiinfo extract "$msi" Icon.Quarvel.ico | cmp -s - "$OLDPWD/win/quarvel.ico"
  check "the Apps entry's icon is the programs'" 0 $?
  check "the Apps entry's folder and README" \
    $'ARPINSTALLLOCATION\t[INSTALLDIR]\nARPREADME\t[INSTALLDIR]README.txt' \
    "$(msiinfo export "$msi" CustomAction | tr -d '\r' |
      awk -F '\t' '$2 == 51 && $3 ~ /^ARP/ { print $3 "\t" $4 }' | LC_ALL=C sort)"

  [ -n "$in_git" ] || { finish; return; }
  # The source archive: the repository's HEAD, the Debian source package Scintilla's tree
  # was unpacked from, and the versions of the packages the programs were built with.
  tar -xzf "$OLDPWD/$dir/quarvel-$version-src.tar.gz"
  local source=quarvel-$version
  check "the source archive's one folder" "$source" \
    "$(tar -tzf "$OLDPWD/$dir/quarvel-$version-src.tar.gz" | cut -d / -f 1 | sort -u)"
  check "the source archive holds what HEAD has (diff: HEAD < > archive)" "" \
    "$(diff <(git -C "$OLDPWD" ls-tree -r --name-only HEAD | LC_ALL=C sort) \
      <(cd "$source" && find . -type f ! -path './debian-sources/*' ! -name WINDOWS-BUILD.txt |
        sed 's|^\./||' | LC_ALL=C sort))"
  for file in CMakeLists.txt engine/listing.cpp win/Unit1.cpp cmake/windows-resources.rc.in \
    scripts/install-deps.sh; do
    check "the source archive holds $file" yes "$([ -f "$source/$file" ] && echo yes)"
  done
  check "the source archive's Scintilla package" \
    "$(ls "$OLDPWD/.cache/scite-source")" "$(ls "$source/debian-sources")"
  dpkg-source -q --no-copy -x "$source"/debian-sources/*.dsc scite > /dev/null 2>&1
  diff -r scite "$OLDPWD/.cache/scite" > /dev/null
  check "the Scintilla package unpacks to the tree that was built" 0 $?
  local notes
  notes=$(cat "$source/WINDOWS-BUILD.txt")
  check "WINDOWS-BUILD.txt names the download" \
    "Quarvel $version for Windows (quarvel-$version-win64.zip and quarvel-$version-win64.msi)" \
    "$(head -n 1 <<<"$notes")"
  for package in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime \
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64; do
    check "WINDOWS-BUILD.txt: $package" "  $package $(dpkg-query -W -f='${Version}' "$package")" \
      "$(grep -F "  $package " <<<"$notes")"
  done
  local scite
  scite=$(dpkg-parsechangelog -l "$OLDPWD/.cache/scite/debian/changelog" -S Version)
  check "WINDOWS-BUILD.txt: scite" \
    "  scite $scite (source package, in debian-sources/: the Scintilla in Quarvel.exe)" \
    "$(grep -F '  scite ' <<<"$notes")"
  check "WINDOWS-BUILD.txt: how to build again" "  scripts/windows-test.sh" \
    "$(grep -o '^  scripts/windows-test.sh' <<<"$notes")"
  finish
)
download_cases

# The per-user installer round trips under Wine: installs, upgrades, repairs, uninstalls.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
tests/win/installer_test.sh "$dir/quarvel-$version-win64.msi"

scripts/wine-server.sh start # as for ctest's tests: one server for them all
windows_cli_cases
echo "Windows build under Wine: prefix $((prefix_done - start)) s, build" \
  "$((build_done - prefix_done)) s, tests $((SECONDS - build_done)) s"
