#!/usr/bin/env bash
# SIGTERM to the window while it copies a finished listing over its target, in a folder
# that refuses new files: the target is then either the earlier file or the complete new
# listing, never a part, and the program ends by the signal.
#   window_signal_test.sh QUARVEL_EXECUTABLE QUARVEL_CLI_EXECUTABLE
set -euo pipefail
program=$1
cli=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the folder that refuses new files needs root to set up for nobody"
  exit 77
fi
if [ -z "${DISPLAY_FOR_QUARVEL_TEST:-}" ]; then
  DISPLAY_FOR_QUARVEL_TEST=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" "$0" "$@"
fi
source "$(dirname "$0")/../check.sh" # a scratch folder as the current one
chmod 755 "$work"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
nobody=$(id -u nobody)
mkdir "$work/home" "$work/shared"
chown nobody "$work/home"
# 40 MB, a listing of 216 MB: long enough a copy to land a signal in.
head -c 40000000 < <(yes quarvel) > "$work/shared/big"
printf 'earlier listing\r\n' > "$work/shared/big.hex"
chmod 666 "$work/shared/big.hex"
"$cli" --stdout "$work/shared/big" > "$work/expected.hex"

HOME=$work/home setpriv --reuid="$nobody" --regid="$nobody" --clear-groups \
  "$program" shared/big 2> "$work/err.txt" &
pid=$!
# The target grows from its earlier 17 bytes once the copy over it has begun.
while [ "$(stat -c %s shared/big.hex)" -eq 17 ] && kill -0 "$pid" 2> /dev/null; do
  sleep 0.001
done
size=$(stat -c %s shared/big.hex)
kill -s TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
echo "SIGTERM when the target held $size of $(stat -c %s expected.hex) bytes"

check "the program ends by SIGTERM" 143 "$status"
if cmp -s shared/big.hex expected.hex; then
  result="the complete listing"
elif [ "$(cat shared/big.hex)" = $'earlier listing\r' ]; then
  result="the earlier file"
else
  result="$(stat -c %s shared/big.hex) bytes of something else"
fi
case $result in
  "the complete listing" | "the earlier file") check "the target after SIGTERM" ok ok ;;
  *) check "the target after SIGTERM" "the earlier file or the complete listing" "$result" ;;
esac
check "nothing else left in the folder" "big big.hex" "$(ls shared | tr '\n' ' ' | sed 's/ $//')"
finish
