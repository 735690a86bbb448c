#!/usr/bin/env bash
# Instructions per byte of quarvel-cli's encoding and decoding, counted by callgrind on
# 4 MiB of random bytes with a fixed seed: a figure that does not depend on the machine's
# load, so a slower engine shows as a bigger number. Start-up (a run on an empty file) is
# counted apart.
# Usage: bench/callgrind.sh [PATH-TO-quarvel-cli] [SEED]
set -euo pipefail
bench=$(dirname "$(realpath "$0")")
cli=$(realpath "${1:-build/cli/quarvel-cli}")
seed=${2:-42}
work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-callgrind-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bench/random_bytes.sh" $((4 << 20)) "$seed" > in.bin
: > empty.bin

instructions() { # instructions COMMAND... : instructions the command executes
  valgrind --tool=callgrind --callgrind-out-file=cg.out "$@" > /dev/null 2> cg.log
  awk '/^(summary|totals):/ { print $2; exit }' cg.out
}

start_encode=$(instructions "$cli" empty.bin)
encode=$(instructions "$cli" in.bin)
start_decode=$(instructions "$cli" --decode --stdout empty.bin.hex)
mv in.bin in.orig
decode=$(instructions "$cli" --decode in.bin.hex)
cmp in.bin in.orig

file_bytes=$(stat -c %s in.bin)
listing_bytes=$(stat -c %s in.bin.hex)
per() { echo "scale=2; ($1 - $2) / $3" | bc; } # per TOTAL START BYTES
printf 'callgrind, %d random bytes (seed %s), listing %d bytes\n' "$file_bytes" "$seed" \
  "$listing_bytes"
printf 'encode: %s instructions per input byte (start-up of %d left out; %d in all)\n' \
  "$(per "$encode" "$start_encode" "$file_bytes")" "$start_encode" "$encode"
printf 'decode: %s instructions per listing byte, %s per file byte (start-up of %d left out; %d in all)\n' \
  "$(per "$decode" "$start_decode" "$listing_bytes")" \
  "$(per "$decode" "$start_decode" "$file_bytes")" "$start_decode" "$decode"
