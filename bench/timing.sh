# Sourced by the benchmark scripts: wall time of one run, and the median of a column.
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
