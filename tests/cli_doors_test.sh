#!/usr/bin/env bash
# quarvel-cli at its newer doors, as a hostile tester tries them: targets that are not
# regular files, standard input as the shell gave it, a part of a file rewritten while it
# is read, the longest name a label takes, a terminal's end of input, signals while a
# temporary name is made, names that would reorder the line they are shown in.
# Usage: cli_doors_test.sh PATH-TO-quarvel-cli
set -u
cli=$(realpath "$1")
source "$(dirname "$0")/check.sh"
chmod 755 "$work"

printf 'ABCDEFGHIJKLMNOPQR' > ab.bin
ab_listing=$';ab.bin_0:\r\nCDATA\t0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4A,0x4B,0x4C,0x4D,0x4E,0x4F,0x50,_\r\n\t0x51,0x52\r\n'
ab_bytes=$'\t0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4A,0x4B,0x4C,0x4D,0x4E,0x4F,0x50,_'

as_root=$([ "$(id -u)" -eq 0 ] && echo 1)
if [ -n "$as_root" ]; then
  nobody=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups --)
else
  echo "SKIP the cases as nobody and with device nodes: they need root"
fi

# Runs the CLI as the user given first (root or nobody), with the rest of the arguments.
as() {
  local user=$1
  shift
  if [ "$user" = nobody ]; then "${nobody[@]}" "$cli" "$@"; else "$cli" "$@"; fi
}

# What a path is, as test(1) tells it.
kind() {
  if [ -L "$1" ]; then echo link; elif [ -p "$1" ]; then echo fifo; elif [ -c "$1" ]; then
    echo chardev; elif [ -b "$1" ]; then echo blockdev; elif [ -S "$1" ]; then echo socket
  elif [ -d "$1" ]; then echo folder; elif [ -f "$1" ]; then echo file; else echo none; fi
}

# strace -f, quietly; LeakSanitizer (the sanitizer tree) cannot work under ptrace and
# would end the traced run with its own error. (A command, not a function: its process is
# strace itself, whose child is quarvel-cli.)
traced=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -o /dev/null)

make_socket() {
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1"
}

# Targets that are not regular files: a FIFO and a character device are written into, as
# `cat > target` would, and stay what they were; a block device, socket or folder is refused.
users=(root)
[ -n "$as_root" ] && users+=(nobody)
for user in "${users[@]}"; do
  for job in convert decode decode-f; do
    case $job in
    convert) args=(ab.bin) expected=$ab_listing ;;
    decode) args=(--decode ab.bin.hex) expected=ABCDEFGHIJKLMNOPQR ;;
    decode-f) args=(--decode -f ab.bin.hex) expected=ABCDEFGHIJKLMNOPQR ;;
    esac
    "$cli" ab.bin && chmod 644 ab.bin.hex
    mkfifo -m 666 fifo
    timeout 20 cat fifo > got & # a FIFO replaced by a file would leave it waiting
    as "$user" -o fifo "${args[@]}" 2> err.txt
    check "$user, $job -o FIFO with a reader: exit status" 0 $?
    wait
    check "$user, $job -o FIFO: the reader got it all" "$expected." "$(cat got; echo .)"
    check "$user, $job -o FIFO: still a FIFO" fifo "$(kind fifo)"
    check "$user, $job -o FIFO: no error" "" "$(cat err.txt)"
    rm -f fifo got ab.bin.hex
  done
  if [ -n "$as_root" ]; then
    mknod -m 666 null c 1 3
    "$cli" ab.bin
    as "$user" -o null --decode -f ab.bin.hex
    check "$user, -o character device: exit status" 0 $?
    as "$user" -o null ab.bin
    check "$user, -o character device, listing: exit status" 0 $?
    check "$user, -o character device: still one" "chardev 1,3 666" \
      "$(echo "$(kind null) $(stat -c '%t,%T %a' null)")"
    rm -f null ab.bin.hex
  fi
  as "$user" -o /dev/null ab.bin
  check "$user, -o /dev/null: exit status" 0 $?
  check "$user, -o /dev/null: still the null device" "chardev 1,3" \
    "$(echo "$(kind /dev/null) $(stat -c '%t,%T' /dev/null)")"
done

make_socket sock
refused=("sock|socket|It is a socket, which is never written or replaced")
if [ -n "$as_root" ]; then
  mknod block b 7 200
  refused+=("block|blockdev|It is a block device, which is never written or replaced")
fi
"$cli" ab.bin
for row in "${refused[@]}"; do
  IFS='|' read -r target what why <<< "$row"
  for args in "ab.bin" "--decode -f ab.bin.hex"; do
    "$cli" -o "$target" $args 2> err.txt
    check "-o $what, $args: exit status" 1 $?
    check "-o $what, $args: message" "quarvel-cli: ${args##* }: Cannot create file \"$target\". $why" \
      "$(cat err.txt)"
    check "-o $what, $args: still a $what" "$what" "$(kind "$target")"
  done
done
# Refused at once, before the input is read: here a FIFO whose writer never comes.
mkfifo never.fifo
for row in "${refused[@]}"; do
  IFS='|' read -r target what why <<< "$row"
  timeout 10 "$cli" -o "$target" never.fifo 2> /dev/null
  check "-o $what: refused before the input is read" 1 $?
done
rm -f sock block ab.bin.hex never.fifo

# The options say what they mean: -o '' is no name, -o - is standard output, and standard
# input can be read once.
"$cli" -o '' ab.bin > out.txt 2> err.txt
check "-o '': exit status" 2 $?
check "-o '': message" "quarvel-cli: option '-o' needs a file name" "$(head -n 1 err.txt)"
check "-o '': nothing written" "none none" "$(kind ab.bin.hex) $(kind '')"
for args in "-o - ab.bin" "--output=- ab.bin"; do
  "$cli" $args > out.txt 2> err.txt
  check "$args: exit status" 0 $?
  check "$args: the listing on standard output" "$ab_listing." "$(cat out.txt; echo .)"
  check "$args: no file named -" none "$(kind -)"
done
"$cli" ab.bin
"$cli" --decode -o - ab.bin.hex > out.txt
check "--decode -o -: the bytes on standard output" ABCDEFGHIJKLMNOPQR "$(cat out.txt)"
"$cli" - - < ab.bin > out.txt 2> err.txt
check "- -: exit status" 2 $?
check "- -: message" "quarvel-cli: standard input ('-') can be read only once" "$(head -n 1 err.txt)"
rm -f ab.bin.hex out.txt

# Standard input is read where it stands, as cat reads it.
stdin_tail=$';stdin_0:\r\nCDATA\t0x45,0x46,0x47,0x48,0x49,0x4A,0x4B,0x4C,0x4D,0x4E,0x4F,0x50,0x51,0x52\r\n'
{
  dd bs=1 count=4 of=/dev/null 2> /dev/null
  "$cli" -
} < ab.bin > out.txt 2> err.txt
check "- after dd took 4 bytes: exit status" 0 $?
check "- after dd took 4 bytes: the rest, as cat gives it" "$stdin_tail." "$(cat out.txt; echo .)"
check "- after dd took 4 bytes: no error" "" "$(cat err.txt)"
{
  dd bs=1 count=4 of=/dev/null 2> /dev/null
  "$cli" -n stdin -s 2 -l 3 --stdout -
} < ab.bin > out.txt
check "- after dd, a part of the rest" $';stdin_0:\r\nCDATA\t0x47,0x48,0x49\r\n.' \
  "$(cat out.txt; echo .)"
python3 -c '
import socket, subprocess, sys
ours, theirs = socket.socketpair()
ours.sendall(b"xy")
ours.shutdown(socket.SHUT_WR)
sys.exit(subprocess.call([sys.argv[1], "-"], stdin=theirs))' "$cli" > out.txt 2> err.txt
check "- from a socket: exit status" 0 $?
check "- from a socket" $';stdin_0:\r\nCDATA\t0x78,0x79\r\n.' "$(cat out.txt; echo .)"
"$cli" - <&- > out.txt 2> err.txt
check "- closed: exit status" 1 $?
check "- closed: message" "quarvel-cli: -: Bad file descriptor" "$(cat err.txt)"
"$cli" --stdout ab.bin >&- 2> err.txt
check "--stdout closed: exit status" 1 $?
check "--stdout closed: message" "quarvel-cli: ab.bin: Stream write error: Bad file descriptor" \
  "$(cat err.txt)"
if [ -n "$as_root" ]; then
  printf 'xy' > rootonly
  chmod 600 rootonly
  "${nobody[@]}" "$cli" - < rootonly > out.txt 2> err.txt
  check "nobody, - from a file only root may open: exit status" 0 $?
  check "nobody, - from a file only root may open" $';stdin_0:\r\nCDATA\t0x78,0x79\r\n.' \
    "$(cat out.txt; echo .)"
  rm rootonly
fi
rm -f out.txt

# A part that ends before the file does still checks, at its end, that the file did not
# change while it was read. Every read is made slow (strace), so that the rewrite surely
# lands after the first block is read and before the part's end.
head -c $((1 << 20)) /dev/zero > big.bin
big=$(realpath big.bin)
"${traced[@]}" -e trace=read -e inject=read:delay_exit=200000 \
  "$cli" -l 600000 -o part.hex big.bin 2> err.txt &
tracer=$!
read_at() { # the offset quarvel-cli has read big.bin to, or nothing before it opens it
  local pid fd
  pid=$(pgrep -P $tracer -x quarvel-cli) || return
  for fd in /proc/$pid/fd/*; do
    [ "$(readlink "$fd")" = "$big" ] && awk '/^pos:/ { print $2 }' "/proc/$pid/fdinfo/${fd##*/}"
  done
}
for _ in $(seq 600); do
  at=$(read_at 2> /dev/null)
  [ -n "$at" ] && [ "$at" -ge 131072 ] && break
  sleep 0.05
done
printf 'rewritten bytes!' | dd of=big.bin conv=notrunc 2> /dev/null
wait $tracer
check "a part rewritten mid-read: exit status" 1 $?
check "a part rewritten mid-read: message" "quarvel-cli: big.bin: File changed while it was read" \
  "$(cat err.txt)"
check "a part rewritten mid-read: nothing saved" none "$(kind part.hex)"
rm -f big.bin part.hex

# Every listing the program writes reads back: the longest name -n takes, and one past it.
longest=$(printf 'n%.0s' $(seq 4092))
"$cli" -n "$longest" -o long.hex ab.bin
check "-n of 4092 bytes: exit status" 0 $?
check "-n of 4092 bytes: decodes to the same bytes" ABCDEFGHIJKLMNOPQR \
  "$("$cli" --decode --stdout long.hex)"
"$cli" -n "${longest}n" -o long2.hex ab.bin 2> err.txt
check "-n of 4093 bytes: exit status" 2 $?
check "-n of 4093 bytes: message, the name by its ends" \
  "quarvel-cli: the name '$(printf 'n%.0s' $(seq 32))...$(printf 'n%.0s' $(seq 32))' cannot stand in labels: it is longer than 4092 bytes in the listing's code page" \
  "$(head -n 1 err.txt)"
check "-n of 4093 bytes: nothing written" none "$(kind long2.hex)"
rm -f long.hex

# The end of input sticks: one Ctrl+D ends a terminal's input.
python3 -c '
import os, pty, subprocess, sys
master, slave = pty.openpty()
cli = subprocess.Popen([sys.argv[1], "-"], stdin=slave, stdout=subprocess.PIPE)
os.close(slave)
os.write(master, b"AB\n")
os.write(master, b"\x04")
try:
    out, _ = cli.communicate(timeout=10)
except subprocess.TimeoutExpired:
    cli.kill()
    sys.exit("still reading after one Ctrl+D")
sys.stdout.buffer.write(out)
sys.exit(cli.returncode)' "$cli" > out.txt
check "terminal, one Ctrl+D: exit status" 0 $?
check "terminal, one Ctrl+D: the line typed" $';stdin_0:\r\nCDATA\t0x41,0x42,0x0A\r\n.' \
  "$(cat out.txt; echo .)"
rm -f out.txt

# An offset past anything gives the empty listing.
for offset in 0x7fffffffffffffff 9223372036854775806 0x10000000000; do
  "$cli" -s $offset --stdout ab.bin > out.txt 2> err.txt
  check "-s $offset: exit status" 0 $?
  check "-s $offset: the empty listing" $';ab.bin_\r\n.' "$(cat out.txt; echo .)"
  check "-s $offset: no error" "" "$(cat err.txt)"
done
rm -f out.txt

# A terminating signal at the moment a temporary file is given its name leaves nothing.
before=$(ls -A | paste -sd '|')
for call in linkat; do
  "${traced[@]}" -e inject=$call:signal=TERM "$cli" ab.bin 2> /dev/null
  check "SIGTERM at $call: exit status" 143 $?
  check "SIGTERM at $call: nothing left behind" "$before" "$(ls -A | paste -sd '|')"
done

# Names that would reorder or break the line they are shown in are escaped, byte by byte.
"$cli" $'evil\xe2\x80\xaegnp.exe' 2> err.txt
check "U+202E shown escaped" 'quarvel-cli: evil\xE2\x80\xAEgnp.exe: File not found' "$(cat err.txt)"
"$cli" -n $'two\xe2\x80\xa8lines' ab.bin 2> err.txt
check "U+2028 shown escaped" \
  "quarvel-cli: the name 'two\\xE2\\x80\\xA8lines' cannot stand in labels: it holds control characters or bytes that are not UTF-8" \
  "$(head -n 1 err.txt)"

finish
