# Sourced by the paired benchmark scripts, after their usage line: takes the arguments
# [PATH-TO-quarvel-cli] [ROUNDS], moves to a scratch folder, writes the 64 MiB random input
# in.bin and its listing in.bin.hex; then gives the timing helpers below.
cli=$(realpath "${1:-build/cli/quarvel-cli}")
rounds=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((64 << 20)) /dev/urandom > in.bin
"$cli" in.bin

# Each run starts after a sync, so that the write-back of the previous run's output does
# not compete with it for the two cores.
seconds() { # seconds COMMAND...
  local start end
  sync
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
