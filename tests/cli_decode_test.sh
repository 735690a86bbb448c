#!/usr/bin/env bash
# Runs quarvel-cli --decode on small listings and checks outputs, errors and exit statuses.
# Usage: cli_decode_test.sh PATH-TO-quarvel-cli
set -u
cli=$(realpath "$1")
source "$(dirname "$0")/check.sh"

# 300 pseudo-random bytes from a fixed seed, printed; QUARVEL_TEST_SEED picks another.
seed=${QUARVEL_TEST_SEED:-20261215}
echo "QUARVEL_TEST_SEED=$seed"
awk -v seed="$seed" 'BEGIN { srand(seed); for (i = 0; i < 300; i++) printf "%02x", int(rand() * 256) }' |
  xxd -r -p > orig.bin
check "300 bytes to decode" 300 "$(stat -c %s orig.bin)"
cp orig.bin data.bin
"$cli" data.bin && rm data.bin
printf ';x_0:\r\nCDATA\t0x4g\r\n' > bad.hex
printf 'earlier' > kept
printf ';kept_0:\r\nCDATA\t0x41,\r\n' > kept.hex

# A listing gives back its file; a wrong name or a malformed listing is reported, nothing is
# written for it (an earlier file stays, even with --force), and the rest go on.
"$cli" --decode --force orig.bin bad.hex kept.hex data.bin.hex 2> err.txt
check "exit status with failures" 1 $?
check "decoded bytes" "" "$(cmp data.bin orig.bin 2>&1)"
check "errors" 'quarvel-cli: orig.bin: not a listing name: it should end in ".hex"
quarvel-cli: bad.hex: line 2, column 10: expected an uppercase hex digit
quarvel-cli: kept.hex: line 2, column 12: expected "0x"' "$(cat err.txt)"
check "no output for a malformed listing" "bad.hex|data.bin|data.bin.hex|err.txt|kept|kept.hex|orig.bin" \
  "$(ls -A | paste -sd '|')"
check "earlier file kept" "earlier" "$(cat kept)"

# A hostile listing's label is shown, never obeyed, where the message names it.
items=$(printf '0x00,%.0s' {1..16})
{
  printf ';e\e]0;X\a_0:\r\nCDATA\t%s_\r\n' "$items"
  printf '\t%s_\r\n' "$items" "$items" "$items" "$items" "$items" "$items"
  printf ';e_128:\r\n\t0x00\r\n'
} > hostile.hex
"$cli" --decode --stdout hostile.hex > /dev/null 2> err.txt
check "hostile label shown" \
  'quarvel-cli: hostile.hex: line 9, column 3: expected ";e\x1B]0;X\x07_128:"' "$(cat err.txt)"

# --stdout writes the bytes alone.
"$cli" --decode --stdout data.bin.hex > out.bin 2> err.txt
check "exit status of --stdout" 0 $?
check "--stdout bytes" "" "$(cmp out.bin orig.bin 2>&1)"
check "quiet stderr" "" "$(cat err.txt)"

# Line ends of other systems.
printf ';x_0:\nCDATA\t0x41,0x42' > lf.hex
check "LF and no final line end" "AB" "$("$cli" --decode --stdout lf.hex)"

finish
