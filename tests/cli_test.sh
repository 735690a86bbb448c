#!/usr/bin/env bash
# Runs quarvel-cli on small fixture files and checks whole outputs and exit statuses.
# Usage: cli_test.sh PATH-TO-quarvel-cli
set -u
cli=$(realpath "$1")
source "$(dirname "$0")/check.sh"

printf 'A' > one.bin
printf '' > empty
printf '\x00\xff' > -dash.bin
one_listing=$';one.bin_0:\r\nCDATA\t0x41\r\n'

# Files: each listing beside its input; a failure is reported and the rest go on.
"$cli" one.bin missing.bin empty 2> err.txt
check "exit status with one failure" 1 $?
check "listing of one byte" "$one_listing." "$(cat one.bin.hex; echo .)"
check "listing of nothing" $';empty_\r\n.' "$(cat empty.hex; echo .)"
check "error line" "quarvel-cli: missing.bin: File not found" "$(cat err.txt)"
check "nothing written for the missing file" "" "$(ls missing.bin.hex 2>/dev/null)"

# --stdout writes exactly what the file holds; nothing on stderr when it is not a terminal.
"$cli" --stdout one.bin > out.txt 2> err.txt
check "exit status of --stdout" 0 $?
check "--stdout output" "$one_listing." "$(cat out.txt; echo .)"
check "quiet stderr" "" "$(cat err.txt)"

# POSIX's own: the umask, FIFOs, terminals (QUARVEL_WINDOWS is set for a Windows build).
if [ -z "${QUARVEL_WINDOWS:-}" ]; then
  # A new listing's permissions are what the umask leaves of read and write for everyone.
  for modes in "022 644" "027 640" "077 600"; do
    rm -f one.bin.hex
    (umask "${modes% *}" && "$cli" one.bin)
    check "new listing under umask ${modes% *}" "${modes#* }" "$(stat -c %a one.bin.hex)"
  done

  # A stream whose first byte comes late is read waiting for it, not taken as empty or
  # refused as not ready; the label is the number of its descriptor.
  "$cli" --stdout <(sleep 0.3; printf A) > out.txt 2> err.txt
  check "late stream" $';N_0:\r\nCDATA\t0x41\r\n.' "$(sed 's/^;[0-9]*_/;N_/' out.txt; echo .)"
  check "late stream: no error" "" "$(cat err.txt)"

  # On a terminal, a conversion running for over a second shows how far it got (MiB read of a
  # stream), and clears that line when done.
  script -qec "bash -c '\"$cli\" --stdout <(sleep 1.2; head -c 2097152 /dev/zero) > /dev/null'" \
    /dev/null > tty.txt
  check "progress on a terminal" \
    $'\rquarvel-cli: IN: 1 MiB\rquarvel-cli: IN: 2 MiB\r\e[K' "$(sed 's#/dev/fd/[0-9]*#IN#g' tty.txt)"

  # Names are shown, never obeyed: control characters and bytes that are not UTF-8 are
  # escaped as \xHH in every message (errors, usage errors, progress), one line each.
  names=($'evil\e]0;PWNED\a\e[2J\e[31mname' $'a\nquarvel-cli: fake' $'bad\xff\xc3.bin'
    $'caf\xc3\xa9 \\ \'x\'')
  shown=('evil\x1B]0;PWNED\x07\x1B[2J\x1B[31mname' 'a\x0Aquarvel-cli: fake' 'bad\xFF\xC3.bin'
    $'caf\xc3\xa9 \\ \'x\'')
  for i in "${!names[@]}"; do
    "$cli" "${names[i]}" 2> err.txt
    check "name shown: ${shown[i]}" "quarvel-cli: ${shown[i]}: File not found" "$(cat err.txt)"
  done
  mkdir $'d\e[2J.hex'
  printf A > $'d\e[2J'
  "$cli" $'d\e[2J' 2> err.txt
  check "name shown in the message" 'quarvel-cli: d\x1B[2J: Cannot create file "d\x1B[2J.hex". Is a directory' \
    "$(cat err.txt)"
  "$cli" $'--\e[2J' one.bin 2> err.txt
  check "option shown" "quarvel-cli: unknown option '--\\x1B[2J'" "$(head -n 1 err.txt)"
  mkfifo $'fifo\e[31m\n'
  script -qec "bash -c '(sleep 1.2; head -c 2097152 /dev/zero > fifo*) &
    \"$cli\" --stdout fifo* > /dev/null; wait'" /dev/null > tty.txt
  fifo='quarvel-cli: fifo\x1B[31m\x0A'
  check "progress line shows the name" $'\r'"$fifo: 1 MiB"$'\r'"$fifo: 2 MiB"$'\r\e[K' \
    "$(cat tty.txt)"
fi

# "--" ends the options.
"$cli" -- -dash.bin
check "exit status after --" 0 $?
check "listing of a dash name" $';-dash.bin_0:\r\nCDATA\t0x00,0xFF\r\n.' "$(cat -- -dash.bin.hex; echo .)"

# Usage.
"$cli" > /dev/null 2>&1
check "no file is a usage error" 2 $?
rm -f one.bin.hex
"$cli" -f one.bin > /dev/null 2> err.txt
check "-f without --decode is a usage error" 2 $?
check "-f without --decode: message" "quarvel-cli: '-f' goes only with '--decode'" \
  "$(head -n 1 err.txt)"
check "-f without --decode: nothing written" "" "$(ls one.bin.hex 2> /dev/null)"
"$cli" --bogus one.bin > /dev/null 2> err.txt
check "unknown option is a usage error" 2 $?
check "unknown option message" "quarvel-cli: unknown option '--bogus'" "$(head -n 1 err.txt)"
check "help shows examples" 0 "$("$cli" --help | grep -c '^Examples:' >/dev/null; echo $?)"
check "version" "quarvel-cli 1.0.0.0" "$("$cli" --version)"

finish
