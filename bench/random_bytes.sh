#!/usr/bin/env bash
# Writes BYTES pseudo-random bytes from SEED to standard output; the same seed gives the
# same bytes on every machine (Perl's generator is drand48).
# Usage: bench/random_bytes.sh BYTES SEED
set -euo pipefail
exec perl -e '
  my ($bytes, $seed) = @ARGV;
  srand($seed);
  while ($bytes > 0) {
      my $words = $bytes < 65536 ? ($bytes + 3) >> 2 : 16384;
      my $block = pack("N*", map { int rand 4294967296 } 1 .. $words);
      my $n = $bytes < length $block ? $bytes : length $block;
      print substr($block, 0, $n);
      $bytes -= $n;
  }' "$1" "$2"
