#!/usr/bin/env bash
# The per-user installer round trips under Wine, in the Wine prefix $WINEPREFIX:
# tests/win/installer_test.sh MSI
# MSI: the windows_installer target's, beside the folder of files it was made from
# (win/installer-files). Other versions are made from those files with make-installer.sh.
#
# A silent install puts the programs in the user's programs folder, the Start menu shortcut
# and "Open with" (by the window's name) in place, gives the Apps entry the icon, the folder
# and the README, and leaves the PATH alone; the installed programs convert; a
# silent uninstall leaves none of it and keeps the window's settings. Installed with
# ADDTOPATH=1, quarvel-cli.exe's folder is on the user's PATH until the uninstall;
# uninstalled with REMOVESETTINGS=1, the settings go too. A newer version, or a rebuild of
# the same one, replaces the installed one and keeps its PATH entry; a repair keeps it too;
# the uninstall leaves the PATH exactly as it was before.
set -uo pipefail
msi_unix=$(realpath "$1")
make_installer=$(cd "$(dirname "$0")/../../win" && pwd)/make-installer.sh
wine_server=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-server.sh
with_xvfb=$(dirname "$wine_server")/with-xvfb.sh
files=$(dirname "$msi_unix")/win/installer-files
version=$(basename "$msi_unix" | sed -n 's/^quarvel-\(.*\)-win64\.msi$/\1/p')
[ -n "$version" ] && [ -d "$files" ] || {
  echo "usage: $0 BUILD/quarvel-VERSION-win64.msi (cmake --build BUILD --target windows_installer)" >&2
  exit 2
}
"$wine_server" start # one server for all the programs, as for ctest's tests
source "$(dirname "$0")/../check.sh"
trap '"$wine_server" stop; rm -rf "$work"' EXIT

wine() { /usr/lib/wine/wine64 "$@"; }
# An installer that waits for ever (on another installer, say) is stopped.
msiexec() { timeout 300 /usr/lib/wine/wine64 msiexec "$@"; }
windows_path() { wine winepath -w "$1" | tr -d '\r'; }
unix_path() { wine winepath -u "$(wine cmd /c "echo $1" | tr -d '\r')" | tr -d '\r'; }
msi=$(windows_path "$msi_unix")
programs=$(unix_path '%LOCALAPPDATA%')/Programs/Quarvel
programs_windows=$(windows_path "$programs")
shortcut=$(unix_path '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs/Quarvel.lnk
open_with='HKCU\Software\Classes\Applications\Quarvel.exe\shell\open\command'
settings='HKCU\Software\Quarvel\OpenDialog1'
user_path() { wine reg query 'HKCU\Environment' /v PATH 2> /dev/null | tr -d '\r' |
  sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }
set_user_path() { wine reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d "$1" /f > /dev/null; }
# The versions of Quarvel installed, one a line, from the uninstall entries (Wine keeps a
# per-user product's under HKLM).
installed_versions() {
  local hive
  for hive in HKLM HKCU; do
    wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2> /dev/null |
      tr -d '\r' | awk '/^HKEY/ { quarvel = 0; shown = "" }
        /^ +DisplayName +REG_SZ +Quarvel$/ { quarvel = 1 }
        /^ +DisplayVersion +REG_SZ / { shown = $3 }
        quarvel && shown != "" { print shown; quarvel = 0 }'
  done | sort
}
# A value of the installed Quarvel's key among the subkeys of KEY, under HKLM or HKCU: its
# uninstall entry, which Settings > Apps shows, or its product's registration (which Wine
# keeps under HKLM\Software\Classes\Installer\Products).
installed_value() { # KEY NAME
  local hive
  for hive in HKLM HKCU; do
    wine reg query "$hive\\$1" /s 2> /dev/null
  done | tr -d '\r' | awk -v name="$2" '
    function flush() { if (quarvel && found) print value; quarvel = found = 0 }
    /^HKEY/ { flush() }
    /^ +(DisplayName|ProductName) +REG_SZ +Quarvel$/ { quarvel = 1 }
    tolower($1) == tolower(name) && $2 ~ /^REG_/ {
      value = $0; sub(/^ +[^ ]+ +REG_[A-Z_]+ +/, "", value); found = 1 }
    END { flush() }'
}
# The window converts a file named on its command line, on a display of its own: Wine's
# desktop is started from the display of the server's first window, so a server of its own.
window_converts() {
  printf B > w.bin
  local file
  file=$(windows_path "$PWD/w.bin") # before the server stops: a program would start one
  "$wine_server" stop                # that ends soon
  "$with_xvfb" bash -c '
    "$3" start
    /usr/lib/wine/wine64 "$1" "$2" > /dev/null 2>&1 &
    for _ in $(seq 1200); do [ -s w.bin.hex ] && break; sleep 0.1; done
    /usr/lib/wine/wine64 taskkill /F /IM Quarvel.exe > /dev/null 2>&1
    wait
    "$3" stop' _ "$programs/Quarvel.exe" "$file" "$wine_server"
  "$wine_server" start
  check "the installed Quarvel.exe converts" $';w.bin_0:\r\nCDATA\t0x42\r\n.' \
    "$(cat w.bin.hex; echo .)"
  rm -f w.bin w.bin.hex
}
# What an earlier run that stopped halfway left behind goes first.
installed_products() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null |
    tr -d '\r' | awk '/^HKEY/ { code = $0; sub(/.*\\/, "", code) }
      /^ +DisplayName +REG_SZ +Quarvel$/ { print code }'
}
for product in $(installed_products); do msiexec /x "$product" /qn; done
# Where Wine's menu builder would leave desktop entries and icons in the developer's own
# home: nothing may be new there after the round trip (Wine runs with the builder off).
desktop_entries() {
  find "$HOME/.local/share/applications" "$HOME/.local/share/icons" "$HOME/.local/share/mime" \
    "$HOME/.local/share/desktop-directories" "$HOME/.config/menus" 2> /dev/null | LC_ALL=C sort
}
desktop_before=$(desktop_entries)
wine reg delete 'HKCU\Software\Quarvel' /f > /dev/null 2>&1
installed_files="GCC-Runtime-License.txt LICENSE.txt Quarvel.exe README.txt Scintilla-License.txt mingw-w64-License.txt quarvel-cli.exe"

set_user_path 'C:\tools'
msiexec /i "$msi" /qn
check "silent install" 0 $?
check "the installed files" "$installed_files" "$(ls "$programs" | LC_ALL=C sort | paste -sd ' ')"
check "the Start menu shortcut" yes "$([ -f "$shortcut" ] && echo yes)"
check "Open with Quarvel" "\"$programs_windows\\Quarvel.exe\" \"%1\"" \
  "$(wine reg query "$open_with" /ve | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')"
check "Open with's name" "Quarvel converter" \
  "$(wine reg query "${open_with%%\\shell*}" /v FriendlyAppName | tr -d '\r' |
    sed -n 's/^ *FriendlyAppName *REG_SZ *//p')"
while IFS='|' read -r value expected; do
  check "the Apps entry's $value" "$expected" \
    "$(installed_value 'Software\Microsoft\Windows\CurrentVersion\Uninstall' "$value")"
done <<EOF
InstallLocation|$programs_windows\\
Readme|$programs_windows\\README.txt
EOF
icon=$(installed_value 'Software\Classes\Installer\Products' ProductIcon)
cmp -s "$(wine winepath -u "${icon:-none}" | tr -d '\r')" "$(dirname "$make_installer")/quarvel.ico"
check "the Apps entry's icon is the program's" 0 $?
check "a silent install leaves the PATH alone" 'C:\tools' "$(user_path)"
printf A > a.bin
wine "$programs/quarvel-cli.exe" a.bin
check "the installed quarvel-cli.exe converts" $';a.bin_0:\r\nCDATA\t0x41\r\n.' \
  "$(cat a.bin.hex; echo .)"
window_converts
wine reg add "$settings" /v FileName /d 'C:\a.bin' /f > /dev/null

msiexec /x "$msi" /qn
check "silent uninstall" 0 $?
check "no program folder left" no "$([ -e "$programs" ] && echo yes || echo no)"
check "no shortcut left" no "$([ -e "$shortcut" ] && echo yes || echo no)"
wine reg query 'HKCU\Software\Classes\Applications\Quarvel.exe' > /dev/null 2>&1
check "no Open with left" 1 $?
wine reg query 'HKCU\Software\Quarvel\Installer' > /dev/null 2>&1
check "no installer keys left" 1 $?
wine reg query "$settings" > /dev/null 2>&1
check "the settings kept unless asked" 0 $?
check "nothing installed" "" "$(installed_versions)"

# Options are taken by their value: 0 asks for nothing, as no option does.
msiexec /i "$msi" /qn ADDTOPATH=0
check "install with ADDTOPATH=0" 0 $?
check "ADDTOPATH=0 leaves the PATH alone" 'C:\tools' "$(user_path)"
msiexec /x "$msi" /qn REMOVESETTINGS=0
check "uninstall with REMOVESETTINGS=0" 0 $?
wine reg query "$settings" > /dev/null 2>&1
check "REMOVESETTINGS=0 keeps the settings" 0 $?
# A folder the user has on the PATH already is neither added again nor taken off.
had="C:\\tools;$programs_windows\\"
set_user_path "$had"
msiexec /i "$msi" /qn ADDTOPATH=1
check "install with ADDTOPATH=1, the folder on the PATH already" 0 $?
check "the user's PATH entry not added again" "$had" "$(user_path)"
msiexec /x "$msi" /qn
check "the user's PATH entry kept by the uninstall" "$had" "$(user_path)"
set_user_path 'C:\tools'

msiexec /i "$msi" /qn ADDTOPATH=1
check "install with ADDTOPATH=1" 0 $?
check "quarvel-cli.exe's folder put before the PATH" "$programs_windows\\;C:\\tools" "$(user_path)"
# (Wine's msiexec /f finds no product, by package or code: a repair by its properties.)
repair() { msiexec /i "$1" /qn REINSTALL=ALL REINSTALLMODE=pecmus; }
repair "$msi"
check "repair" 0 $?
check "the PATH kept by a repair" "$programs_windows\\;C:\\tools" "$(user_path)"
msiexec /x "$msi" /qn REMOVESETTINGS=1
check "uninstall with REMOVESETTINGS=1" 0 $?
check "the PATH as before the install" 'C:\tools' "$(user_path)"
wine reg query 'HKCU\Software\Quarvel' > /dev/null 2>&1
check "the settings removed on request" 1 $?
check "no program folder left" no "$([ -e "$programs" ] && echo yes || echo no)"

# Upgrades: this version installed with INSTALL_ARGS, then UPGRADE (a newer version, or
# this one built again: another product code) installed over it with UPGRADE_ARGS, then
# repaired and uninstalled. The PATH holds two folders of the user's, and after the upgrade
# and the repair quarvel-cli.exe's folder before them when ON_PATH. An upgrade is no
# uninstall: it
# keeps the settings whatever it is given. The older version refuses to install over the
# newer.
IFS=. read -r major minor build revision <<<"$version"
newer=$major.$minor.$((build + 1)).$revision # the fourth field: not compared by Windows
"$make_installer" "$files" "$newer" "$work/newer.msi" > /dev/null
"$make_installer" "$files" "$version" "$work/rebuilt.msi" > /dev/null
newer_msi=$(windows_path "$work/newer.msi") rebuilt_msi=$(windows_path "$work/rebuilt.msi")
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
check "the newer version" "$newer" "$(property "$work/newer.msi" ProductVersion)"
check "a rebuild has a product code of its own" no \
  "$([ "$(property "$work/rebuilt.msi" ProductCode)" = "$(property "$msi_unix" ProductCode)" ] &&
    echo yes || echo no)"
user_folders='C:\tools;C:\more tools'
while IFS='|' read -r install_args upgrade upgrade_args on_path; do
  case="${install_args:-no ADDTOPATH}, $upgrade${upgrade_args:+ $upgrade_args}"
  upgrade_msi=$newer_msi upgrade_version=$newer
  [ "$upgrade" = rebuilt ] && upgrade_msi=$rebuilt_msi upgrade_version=$version
  path_installed=$user_folders
  [ "$on_path" = yes ] && path_installed="$programs_windows\\;$user_folders"
  set_user_path "$user_folders"
  msiexec /i "$msi" /qn $install_args
  check "$case: install" 0 $?
  wine reg add "$settings" /v FileName /d 'C:\a.bin' /f > /dev/null

  msiexec /i "$upgrade_msi" /qn $upgrade_args
  check "$case: upgrade" 0 $?
  check "$case: one Quarvel installed" "$upgrade_version" "$(installed_versions)"
  check "$case: the PATH after the upgrade" "$path_installed" "$(user_path)"
  wine reg query "$settings" > /dev/null 2>&1
  check "$case: the settings kept by the upgrade" 0 $?
  if [ "$upgrade" = newer ]; then
    msiexec /i "$msi" /qn $install_args
    status=$?
    check "$case: the older version refused" no "$([ $status -eq 0 ] && echo yes || echo no)"
    check "$case: the newer version kept" "$newer" "$(installed_versions)"
  fi

  rm "$programs/quarvel-cli.exe"
  repair "$upgrade_msi"
  check "$case: repair" 0 $?
  check "$case: the repair puts back a lost program" yes \
    "$([ -f "$programs/quarvel-cli.exe" ] && echo yes || echo no)"
  check "$case: the PATH after the repair" "$path_installed" "$(user_path)"

  msiexec /x "$upgrade_msi" /qn
  check "$case: uninstall" 0 $?
  check "$case: the PATH as before the install" "$user_folders" "$(user_path)"
  check "$case: nothing installed" "" "$(installed_versions)"
  wine reg query 'HKCU\Software\Quarvel\Installer' > /dev/null 2>&1
  check "$case: no installer keys left" 1 $?
  wine reg delete 'HKCU\Software\Quarvel' /f > /dev/null
done <<'EOF'
ADDTOPATH=1|newer|REMOVESETTINGS=1|yes
|newer||no
ADDTOPATH=1|rebuilt||yes
ADDTOPATH=1|newer|ADDTOPATH=0|no
EOF
wine reg delete 'HKCU\Environment' /v PATH /f > /dev/null 2>&1
check "no desktop entry or icon left in the home folder" "$desktop_before" "$(desktop_entries)"
finish
