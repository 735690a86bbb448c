#!/bin/sh
# Makes the installer from the files `cmake --install` put in a folder:
# win/make-installer.sh FILES VERSION MSI
# wixl builds it from quarvel.wxs; msibuild (Debian's msitools) then adds what wixl cannot
# write, one query per line of installer-tables.sql. The tests make other versions with it.
set -eu
files=$1 version=$2 msi=$3
here=$(cd "$(dirname "$0")" && pwd)
(cd "$files" && wixl -a x64 -D Version="$version" -o "$msi" "$here/quarvel.wxs")
# A query may hold a semicolon or a space: each goes to msibuild as one argument.
set --
while IFS= read -r query; do set -- "$@" -q "$query"; done < "$here/installer-tables.sql"
msibuild "$msi" "$@"
