#!/usr/bin/env bash
# Every save flushes its data to the disk before a name points at it: quarvel-cli under
# strace, the temporary file's fdatasync before the link or rename that puts it in place.
# Skips (77) where strace is missing or may not trace.
# Usage: cli_sync_test.sh PATH-TO-quarvel-cli
set -u
cli=$(realpath "$1")
source "$(dirname "$0")/check.sh"

# LeakSanitizer refuses to run under ptrace; the sanitizer tree's other tests look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if ! command -v strace > /dev/null || ! strace -o /dev/null true 2> /dev/null; then
  echo "skipped: strace is missing or may not trace here (scripts/install-deps.sh)"
  exit 77
fi

# Runs quarvel-cli with ARGS under strace; prints "synced first" when the temporary file
# (made with O_TMPFILE, or by mkostemp) was flushed before the first link or rename.
order_of_save() {
  strace -f -o trace.txt -e trace=openat,fdatasync,rename,renameat,renameat2,linkat \
    "$cli" "$@" || echo "quarvel-cli failed"
  awk '
    /O_TMPFILE|O_CREAT\|O_EXCL/ && / = [0-9]+$/ { temporary = $NF }
    $2 == "fdatasync(" temporary ")" { synced = 1 }
    $2 ~ /^(linkat|rename|renameat|renameat2)\(/ {
      print synced ? "synced first" : "put in place unsynced"
      found = 1
      exit
    }
    END { if (!found) print "never put in place" }' trace.txt
}

printf 'AB' > x
check "new listing" "synced first" "$(order_of_save x)"
check "replaced listing" "synced first" "$(order_of_save x)"
check "decoded file, new" "synced first" "$(order_of_save --decode -o y x.hex)"
check "decoded file, replaced" "synced first" "$(order_of_save --decode -f -o y x.hex)"
check "listing named with -o" "synced first" "$(order_of_save -o z.hex x)"
check "decoded bytes" "AB" "$(cat y)"
finish
