#!/usr/bin/env bash
# Two builds of quarvel-cli (say, Linux and Windows) must write the same listing bytes for
# the same files, names outside ASCII included, and decode each other's listings.
# Usage: cli_same_listing_test.sh FIRST-quarvel-cli SECOND-quarvel-cli
set -u
first=$(realpath "$1")
second=$(realpath "$2")
random_bytes=$(realpath "$(dirname "$0")/../bench/random_bytes.sh")
source "$(dirname "$0")/check.sh"

# Contents from a fixed seed, printed, so that a failure can be run again; QUARVEL_TEST_SEED
# picks others.
seed=${QUARVEL_TEST_SEED:-20261215}
echo "QUARVEL_TEST_SEED=$seed"

# Names in Windows-1252, one with a character outside it (a look-alike on both), sizes
# around the line and label edges.
names=('rom.bin' 'caf'$'\xC3\xA9'' menu.txt' $'\xE2\x82\xAC'' price' $'\xC3\x84\xC3\xB6\xC3\x9F''.dat'
       'a.b.c' $'\xC5\x91''.bin' 'empty')
sizes=(130 1 17 128 16 256 0)
for i in "${!names[@]}"; do
  name=${names[$i]}
  "$random_bytes" "${sizes[$i]:-300}" $((seed + i)) > "$name"
  "$first" "$name" && mv "$name.hex" first.hex
  "$second" "$name"
  check "same listing of \"$name\"" "" "$(cmp first.hex "$name.hex" 2>&1)"
  "$second" --stdout "$name" > stdout.hex
  check "same listing of \"$name\" on standard output" "" "$(cmp first.hex stdout.hex 2>&1)"
  mv "$name" original
  "$first" --decode "$name.hex"
  check "\"$name\" decoded by the other" "" "$(cmp "$name" original 2>&1)"
done

finish
