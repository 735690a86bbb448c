# Sourced by the paired benchmark scripts, after their usage line: takes the arguments
# [PATH-TO-quarvel-cli] [ROUNDS] [SEED], moves to a scratch folder, writes the 64 MiB
# input in.bin (random bytes from SEED) and its listing in.bin.hex; then gives the timing
# helpers below.
bench=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
cli=$(realpath "${1:-build/cli/quarvel-cli}")
rounds=${2:-5}
seed=${3:-42}
work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bench/random_bytes.sh" $((64 << 20)) "$seed" > in.bin
"$cli" in.bin

# Other work on the machine stretches wall times more than cpu times: say how much there is.
printf 'load average before the runs: %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"

# timed FILE COMMAND... : runs the command once, its output to /dev/null, and appends
# "wall cpu" in seconds to FILE (cpu: user + system). Each run starts after a sync, so
# that the write-back of the previous run's output does not compete with it.
timed() {
  local file=$1
  shift
  sync
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" > /dev/null 2>&1; } 2> timed.last
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' timed.last >> "$file"
}
# median COLUMN FILE : the median of one column (1: wall, 2: cpu)
median() { awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { printf "%.2f" "$(echo "scale=4; $1 / $2" | bc)"; } # ratio A B : A / B
