#!/usr/bin/env bash
# The window where it cannot start as it should: a display that leads nowhere gives one
# line and exit status 1, never Qt's abort; under any address space limit from 250 MB up,
# with a small and a 200 MB input, every run ends by itself or by SIGTERM within 10 s.
#   window_start_test.sh QUARVEL_EXECUTABLE
set -euo pipefail
program=$1

if [ -z "${DISPLAY_FOR_QUARVEL_TEST:-}" ]; then
  DISPLAY_FOR_QUARVEL_TEST=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" "$0" "$@"
fi
display=$DISPLAY
source "$(dirname "$0")/../check.sh"
export HOME=$work XDG_RUNTIME_DIR=$work

# A display number nobody serves.
nowhere=90
while [ -e "/tmp/.X11-unix/X$nowhere" ]; do nowhere=$((nowhere + 1)); done

start_without_display() { # NAME EXPECTED-FIRST-WORDS ENV...
  local name=$1 words=$2
  shift 2
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" some.bin 2>&1) &&
    status=0 || status=$?
  check "$name: exit status" 1 "$status"
  check "$name: one line" 1 "$(wc -l <<<"$err")"
  check "$name: what it says" yes "$([[ $err == "$words"* ]] && echo yes || echo "$err")"
}
start_without_display "DISPLAY=:$nowhere" \
  "quarvel: no display could be opened (could not connect to display :$nowhere;" \
  DISPLAY=":$nowhere"
start_without_display "a WAYLAND_DISPLAY that leads nowhere" \
  "quarvel: no display could be opened (" WAYLAND_DISPLAY=nowhere
start_without_display "a missing platform plugin" \
  'quarvel: no display could be opened (Could not find the Qt platform plugin "nowhere"' \
  QT_QPA_PLATFORM=nowhere
# Terminal controls in the display's name are shown, not obeyed.
start_without_display "a display named with controls" \
  "quarvel: no display could be opened (could not connect to display :$nowhere\\x1B[2J\\xE2\\x80\\xAE;" \
  DISPLAY=":$nowhere"$'\e[2J\u202e'

# A SIGPIPE (a connection whose peer went away) does not end the window; SIGTERM does.
head -c 1000 /dev/zero >"$work/small.bin"
env DISPLAY="$display" "$program" "$work/small.bin" 2>/dev/null &
pid=$!
for _ in $(seq 300); do
  xwininfo -name "Quarvel converter" 2>/dev/null | grep -q IsViewable && break
  sleep 0.1
done
kill -PIPE "$pid"
kill -TERM "$pid" 2>/dev/null || true # already ended, if SIGPIPE ended it
wait "$pid" && status=0 || status=$?
check "SIGPIPE, then SIGTERM: ended by SIGTERM (143)" 143 "$status"

# Large blocks come in huge pages: the window starts itself again with glibc's tunable for
# them, beside the user's own tunables.
env DISPLAY="$display" GLIBC_TUNABLES=glibc.malloc.check=0 "$program" 2>/dev/null &
pid=$!
for _ in $(seq 300); do
  xwininfo -name "Quarvel converter" 2>/dev/null | grep -q IsViewable && break
  sleep 0.1
done
# (glibc ends each value it reads with a NUL where it stands: the list shows as two.)
check "the tunables it runs with" "GLIBC_TUNABLES=glibc.malloc.check=0|glibc.malloc.hugetlb=1" \
  "$(tr '\0' '|' <"/proc/$pid/environ" | grep -o 'GLIBC_TUNABLES=[^|]*|[^|]*')"
kill -TERM "$pid"
wait "$pid" || true

# Under a limit: started, given until its window shows (or it ends) and then SIGTERM.
ends_under_limit() { # KILOBYTES INPUT
  rm -f "$work/core"
  (ulimit -v "$1" && ulimit -c unlimited 2>/dev/null; cd "$work" &&
    exec env DISPLAY="$display" "$program" "$2") >"$work/err" 2>&1 &
  local pid=$! how=itself
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    xwininfo -name "Quarvel converter" 2>/dev/null | grep -q IsViewable && break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    how=SIGTERM
    kill -TERM "$pid"
  fi
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$1 KB, $(basename "$2"): still running 10 s after SIGTERM"
    return
  fi
  wait "$pid" && status=0 || status=$?
  if [ "$how" = SIGTERM ] && [ "$status" = 143 ]; then
    echo ok
  elif [ "$status" = 1 ] && [[ $(tail -n 1 "$work/err") == quarvel:* ]]; then # also as it came
    echo ok
  else
    echo "$1 KB, $(basename "$2"): ended ($how) with status $status: $(tail -n 3 "$work/err")"
    crash_report >&2
  fi
}
# Where a crash left a core (the kernel's core_pattern permitting), where it crashed.
crash_report() {
  [ -f "$work/core" ] && command -v gdb >/dev/null || return 0
  gdb -batch -ex 'thread apply all bt 25' "$program" "$work/core" 2>/dev/null | grep -E '^(Thread|#)'
}
truncate -s 200M "$work/big.bin" # its listing does not fit under any of these limits
for kilobytes in $(seq 250000 10000 600000); do
  for input in "$work/small.bin" "$work/big.bin"; do
    check "ulimit -v $kilobytes, $(basename "$input")" ok "$(ends_under_limit "$kilobytes" "$input")"
    rm -f "$input.hex"
  done
done

finish
