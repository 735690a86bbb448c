#!/usr/bin/env bash
# Installs what is missing, builds a plain and a sanitizer tree, and runs every test in both;
# then the same for the Windows build, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Every tree here fails on a compiler warning. The plain tree is a Release build and the
# sanitizer's RelWithDebInfo, so that both build types are kept free of warnings: GCC warns
# of some things only at Release's -O3.
strict=-DQUARVEL_WARNINGS_AS_ERRORS=ON

scripts/build.sh build $strict -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j2

scripts/build.sh build-asan $strict -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_SANITIZE=ON \
  -DQUARVEL_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j2

# The decoder under libFuzzer for 60 s, from a few real listings, where clang is installed.
if command -v clang++ > /dev/null; then
  scripts/build.sh build-fuzz $strict -DCMAKE_CXX_COMPILER=clang++ -DQUARVEL_FUZZ=ON \
    -DQUARVEL_BUILD_APP=OFF -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF
  # The corpus as it grows, and the target's own scratch files: in memory where there is
  # room.
  scratch=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/corpus"
  cp fuzz/corpus/* "$scratch/corpus"
  TMPDIR=$scratch build-fuzz/fuzz/decode_fuzzer -max_total_time=60 -print_final_stats=1 \
    -artifact_prefix="$PWD/build-fuzz/" "$scratch/corpus"
fi

# The engine and quarvel-cli for Windows, cross-built and tested under Wine.
scripts/windows-test.sh build-windows
