#!/usr/bin/env bash
# Paired comparison of quarvel-cli's encoding and decoding of one 64 MiB random file, file
# to file, rounds interleaved so that drifts of the machine hit both; then the peak memory
# of decoding the listing of a 256 MiB file.
# Usage: bench/decode_bench.sh [PATH-TO-quarvel-cli] [ROUNDS]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/paired.sh"
mkdir back
cp in.bin.hex back/
file_bytes=$(stat -c %s in.bin)
listing_bytes=$(stat -c %s in.bin.hex)

: > encode.t; : > decode.t
for _ in $(seq "$rounds"); do
  rm -f in.bin.hex back/in.bin
  seconds "$cli" in.bin >> encode.t
  seconds "$cli" --decode back/in.bin.hex >> decode.t
done
cmp in.bin back/in.bin
encode_s=$(median < encode.t); decode_s=$(median < decode.t)
ns() { echo "$1 * 1000000000 / $2" | bc -l; } # ns SECONDS BYTES

printf 'file %d bytes, listing %d bytes, median of %d paired rounds\n' \
  "$file_bytes" "$listing_bytes" "$rounds"
printf 'encode %.3f s: %.2f ns per input (file) byte\n' "$encode_s" "$(ns "$encode_s" "$file_bytes")"
printf 'decode %.3f s: %.2f ns per input (listing) byte, %.2f ns per file byte\n' \
  "$decode_s" "$(ns "$decode_s" "$listing_bytes")" "$(ns "$decode_s" "$file_bytes")"
printf 'per input byte, encode / decode = %.2f (target >= 1)\n' \
  "$(echo "($encode_s / $file_bytes) / ($decode_s / $listing_bytes)" | bc -l)"
printf 'same file, encode time / decode time = %.2f\n' "$(echo "$encode_s / $decode_s" | bc -l)"

rm -rf in.bin in.bin.hex back
head -c $((256 << 20)) /dev/urandom > big.bin
"$cli" big.bin
rm big.bin
peak_kib=$(/usr/bin/time -f %M "$cli" --decode big.bin.hex 2>&1 >/dev/null | tail -n 1)
printf 'decoding a %d-byte listing: peak memory %.1f MiB\n' \
  "$(stat -c %s big.bin.hex)" "$(echo "$peak_kib / 1024" | bc -l)"
