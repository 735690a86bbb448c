#!/usr/bin/env bash
# Fails when a C++ source of the project is not laid out as .clang-format says. Layouts
# differ between clang-format versions, so another major version than the pinned one skips
# (exit status 77) rather than fail on its own opinions.
# Usage: format_check.sh SOURCE-DIR
set -euo pipefail
pinned=14
cd "$1"
major=$(clang-format --version 2>/dev/null | sed -n 's/.*version \([0-9]*\)\..*/\1/p') || true
if [ "$major" != "$pinned" ]; then
  echo "skipped: clang-format ${major:-(none)} is installed, the layout is checked with $pinned"
  exit 77
fi
mapfile -t sources < <(find common platform engine cli session app win tests bench fuzz \
  -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
clang-format --dry-run --Werror "${sources[@]}"
echo "${#sources[@]} files laid out"
