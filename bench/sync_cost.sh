#!/usr/bin/env bash
# The cost of the durable save: quarvel-cli as it is, and with fdatasync made a no-op by a
# preloaded stub, in alternation, on listings of about 64 MiB (12 MiB input) and 360 MB
# (64 MiB input), written new and replacing an earlier listing. Wall time: the sync waits
# on the disk, which instruction counts miss. On ext4 replacing a file by rename starts
# the new file's write-back anyway (auto_da_alloc), so there the sync costs less.
# Usage: bench/sync_cost.sh [PATH-TO-quarvel-cli] [ROUNDS] [SEED]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/paired.sh"
head -c $((12 << 20)) in.bin > small.bin
echo 'int fdatasync(int fd) { (void)fd; return 0; }' | cc -shared -fPIC -x c -o nosync.so -

printf '%s, median wall time of %d paired rounds\n' "$(df --output=fstype . | tail -n 1)" "$rounds"
for input in small.bin in.bin; do
  for situation in new replacing; do
    : > synced.t; : > unsynced.t
    for _ in $(seq "$rounds"); do
      [ $situation = replacing ] || rm -f "$input.hex"
      timed synced.t env LD_PRELOAD= "$cli" "$input"
      [ $situation = replacing ] || rm -f "$input.hex"
      timed unsynced.t env LD_PRELOAD="$work/nosync.so" "$cli" "$input"
    done
    bytes=$(stat -c %s "$input.hex")
    synced=$(median 1 synced.t); unsynced=$(median 1 unsynced.t)
    cost=$(echo "$synced - $unsynced" | bc -l)
    printf 'listing %3d MB, %-9s: with sync %.3f s, without %.3f s: the sync adds %.3f s (%+.0f%%)\n' \
      $((bytes / 1000000)) "$situation" "$synced" "$unsynced" "$cost" \
      "$(echo "100 * $cost / $unsynced" | bc -l)"
  done
done
