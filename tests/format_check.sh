#!/usr/bin/env bash
# Fails when a C++ source of the project is not laid out as .clang-format says.
# Usage: format_check.sh SOURCE-DIR
set -euo pipefail
cd "$1"
mapfile -t sources < <(find common platform engine cli app tests bench fuzz \
  -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
clang-format --dry-run --Werror "${sources[@]}"
echo "${#sources[@]} files laid out"
