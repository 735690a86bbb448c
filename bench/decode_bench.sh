#!/usr/bin/env bash
# Paired comparison of quarvel-cli's encoding and decoding of one 64 MiB random file, file
# to file, rounds interleaved so that drifts of the machine hit both; then the peak memory
# of decoding the listing of a 256 MiB file.
# Usage: bench/decode_bench.sh [PATH-TO-quarvel-cli] [ROUNDS] [SEED]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/paired.sh"
mkdir back
cp in.bin.hex back/
file_bytes=$(stat -c %s in.bin)
listing_bytes=$(stat -c %s in.bin.hex)

: > encode.t; : > decode.t
for _ in $(seq "$rounds"); do
  rm -f in.bin.hex; timed encode.t "$cli" in.bin
  rm -f back/in.bin; timed decode.t "$cli" --decode back/in.bin.hex
done
cmp in.bin back/in.bin
ns() { echo "$1 * 1000000000 / $2" | bc -l; } # ns SECONDS BYTES

printf 'file %d bytes (seed %s), listing %d bytes, medians of %d paired rounds\n' \
  "$file_bytes" "$seed" "$listing_bytes" "$rounds"
printf '%-8s %8s %8s %22s %22s\n' '' 'wall s' 'cpu s' 'wall ns / input byte' 'wall ns / file byte'
for job in encode decode; do
  wall=$(median 1 "$job.t"); cpu=$(median 2 "$job.t")
  input_bytes=$file_bytes
  [ "$job" = decode ] && input_bytes=$listing_bytes
  printf '%-8s %8.3f %8.3f %22.2f %22.2f\n' "$job" "$wall" "$cpu" \
    "$(ns "$wall" "$input_bytes")" "$(ns "$wall" "$file_bytes")"
done
printf 'same file, encode / decode: wall %s, cpu %s\n' \
  "$(ratio "$(median 1 encode.t)" "$(median 1 decode.t)")" \
  "$(ratio "$(median 2 encode.t)" "$(median 2 decode.t)")"

rm -rf in.bin in.bin.hex back
"$bench/random_bytes.sh" $((256 << 20)) "$seed" > big.bin
"$cli" big.bin
rm big.bin
peak_kib=$(/usr/bin/time -f %M "$cli" --decode big.bin.hex 2>&1 >/dev/null | tail -n 1)
printf 'decoding a %d-byte listing: peak memory %.1f MiB\n' \
  "$(stat -c %s big.bin.hex)" "$(echo "$peak_kib / 1024" | bc -l)"
