#!/usr/bin/env bash
# Installs what is missing, builds a plain and a sanitizer tree, and runs every test in both;
# then the same for the Windows build, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j2

scripts/build.sh build-asan -DQUARVEL_SANITIZE=ON -DQUARVEL_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j2

# The engine and quarvel-cli for Windows, cross-built and tested under Wine.
scripts/windows-test.sh build-windows
