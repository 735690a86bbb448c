#!/usr/bin/env bash
# Paired comparison of quarvel-cli with `xxd -i` (another hex-table writer) and with `dd`
# writing the same number of bytes (the cost of the output alone), on a 64 MiB random file;
# then quarvel-cli's peak memory on a 256 MiB input.
# Usage: bench/cli_bench.sh [PATH-TO-quarvel-cli] [ROUNDS]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/paired.sh"
out_bytes=$(stat -c %s in.bin.hex)

: > cli.t; : > xxd.t; : > dd.t
for _ in $(seq "$rounds"); do # interleaved, so that drifts of the machine hit all three
  rm -f in.bin.hex xxd.out dd.out
  seconds "$cli" in.bin >> cli.t
  seconds sh -c 'xxd -i in.bin > xxd.out' >> xxd.t
  seconds dd if=/dev/zero of=dd.out bs=1M count="$out_bytes" iflag=count_bytes status=none >> dd.t
done
cli_s=$(median < cli.t); xxd_s=$(median < xxd.t); dd_s=$(median < dd.t)

printf 'input 64 MiB, listing %d bytes, median of %d paired rounds\n' "$out_bytes" "$rounds"
printf 'quarvel-cli %.3f s   xxd -i %.3f s   dd (same output size) %.3f s\n' "$cli_s" "$xxd_s" "$dd_s"
printf 'xxd -i / quarvel-cli = %.1f (target >= 15)\n' "$(echo "$xxd_s / $cli_s" | bc -l)"
printf 'quarvel-cli / dd     = %.2f (target <= 1.5)\n' "$(echo "$cli_s / $dd_s" | bc -l)"

rm -f in.bin in.bin.hex xxd.out dd.out
head -c $((256 << 20)) /dev/urandom > big.bin
peak_kib=$(/usr/bin/time -f %M "$cli" big.bin 2>&1 >/dev/null | tail -n 1)
printf 'quarvel-cli peak memory on 256 MiB: %.1f MiB (target <= 16)\n' "$(echo "$peak_kib / 1024" | bc -l)"
