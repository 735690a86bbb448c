#!/usr/bin/env bash
# The window program's options, with no display at all: --help and --version answer
# without opening a window, an unknown option is a usage error, a file is refused in a line.
#   QUARVEL_VERSION=VERSION window_options_test.sh QUARVEL_EXECUTABLE (the version: project()'s)
set -euo pipefail
program=$1
version=${QUARVEL_VERSION:?the version quarvel should print}
source "$(dirname "$0")/../check.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }
has() { grep -qF -- "$2" <<<"$1" && echo yes || echo no; }

out=$(run --help) && status=0 || status=$?
check "--help exits 0" 0 "$status"
check "--help shows the usage" yes "$(has "$out" "[options] [FILE...]")"
check "--help lists --version" yes "$(has "$out" "--version")"

out=$(run --version) && status=0 || status=$?
check "--version exits 0" 0 "$status"
check "--version prints the version" "quarvel $version" "$out"

err=$(run --bogus 2>&1 >/dev/null) && status=0 || status=$?
check "an unknown option exits 2" 2 "$status"
check "an unknown option prints a usage line" "quarvel: Unknown option 'bogus'.
Usage: quarvel [--help] [--version] [FILE...]" "$err"

for option in -h -v; do
  run "$option" > /dev/null && status=0 || status=$?
  check "$option exits 0" 0 "$status"
done

err=$(run some.bin 2>&1 >/dev/null) && status=0 || status=$?
check "a file without a display: exit status" 1 "$status"
check "a file without a display: one line" \
  "quarvel: no display here; quarvel-cli converts files without one" "$err"

finish
