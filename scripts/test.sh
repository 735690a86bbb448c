#!/usr/bin/env bash
# Installs what is missing, builds a plain and a sanitizer tree, and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j2

scripts/build.sh build-asan -DQUARVEL_SANITIZE=ON -DQUARVEL_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j2
