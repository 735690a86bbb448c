#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
set -euo pipefail
dir=$1
shift
# Configure quietly, but show everything it said when it fails or warns.
status=0
log=$(cmake -S "$(dirname "$0")/.." -B "$dir" "$@" 2>&1) || status=$?
if [ "$status" -ne 0 ] || grep -q 'Warning' <<<"$log"; then
  printf '%s\n' "$log" >&2
fi
[ "$status" -eq 0 ] || exit "$status"
cmake --build "$dir" -j2
