#!/usr/bin/env bash
# Paired comparison of quarvel-cli with `xxd -i` (another hex-table writer) and with `dd`
# writing the same number of bytes (the cost of the output alone), on a 64 MiB random
# file; then quarvel-cli's peak memory on a 256 MiB input. Rounds alternate the
# contestants; each writes a new file (its previous output removed before the timing), and
# each syncs its output to disk the way quarvel-cli does (fdatasync) or none does.
# Usage: bench/cli_bench.sh [PATH-TO-quarvel-cli] [ROUNDS] [SEED]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/paired.sh"
out_bytes=$(stat -c %s in.bin.hex)

# Does the CLI's save reach the disk before it returns? dd and xxd are then made to as well.
head -c 1000 in.bin > small.bin
strace -f -qq -e trace=fsync,fdatasync -o strace.log "$cli" small.bin
syncs=no
grep -q 'sync(' strace.log && syncs=yes

dd_plain() { dd if=/dev/zero of=dd.out bs=1M count="$out_bytes" iflag=count_bytes status=none "$@"; }
dd_sync() { dd_plain conv=fdatasync; }
xxd_plain() { xxd -i in.bin > xxd.out; }
xxd_sync() { xxd_plain && sync -d xxd.out; }
xxd_run=xxd_plain
[ "$syncs" = yes ] && xxd_run=xxd_sync

: > cli.t; : > xxd.t; : > dd.t; : > ddsync.t
for _ in $(seq "$rounds"); do
  rm -f in.bin.hex; timed cli.t "$cli" in.bin
  rm -f xxd.out; timed xxd.t "$xxd_run"
  rm -f dd.out; timed dd.t dd_plain
  rm -f dd.out; timed ddsync.t dd_sync
done

printf 'input 64 MiB (seed %s), listing %d bytes; medians of %d alternating rounds, each\n' \
  "$seed" "$out_bytes" "$rounds"
printf 'writing a new file; quarvel-cli syncs its listing: %s\n' "$syncs"
printf '%-40s %8s %8s\n' '' 'wall s' 'cpu s'
show() { printf '%-40s %8.3f %8.3f\n' "$1" "$(median 1 "$2")" "$(median 2 "$2")"; }
show "quarvel-cli" cli.t
show "xxd -i$([ "$syncs" = yes ] && echo ', then sync -d')" xxd.t
show "dd, same size" dd.t
show "dd conv=fdatasync, same size" ddsync.t

matching=dd.t; matching_name="dd"
[ "$syncs" = yes ] && matching=ddsync.t && matching_name="dd conv=fdatasync"
for col in 1 2; do
  name=$([ "$col" = 1 ] && echo wall || echo cpu)
  cli_s=$(median "$col" cli.t); xxd_s=$(median "$col" xxd.t); dd_s=$(median "$col" "$matching")
  printf '%s: xxd -i / quarvel-cli = %s (target >= 25); quarvel-cli / %s = %s (target <= 1.5)\n' \
    "$name" "$(ratio "$xxd_s" "$cli_s")" "$matching_name" "$(ratio "$cli_s" "$dd_s")"
  # quarvel-cli writes the same bytes as dd and more besides: faster than dd cannot be.
  if [ "$(echo "$cli_s < $dd_s" | bc)" = 1 ]; then
    printf '  quarvel-cli below %s in %s time: the runs were not alike, do not trust them\n' \
      "$matching_name" "$name"
  fi
done

rm -f in.bin in.bin.hex xxd.out dd.out
"$bench/random_bytes.sh" $((256 << 20)) "$seed" > big.bin
peak_kib=$(/usr/bin/time -f %M "$cli" big.bin 2>&1 >/dev/null | tail -n 1)
printf 'quarvel-cli peak memory on 256 MiB: %.1f MiB (target <= 16)\n' "$(echo "$peak_kib / 1024" | bc -l)"
