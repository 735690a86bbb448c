#!/usr/bin/env bash
# Runs quarvel-cli on small fixture files and checks whole outputs and exit statuses.
# Usage: QUARVEL_VERSION=VERSION cli_test.sh PATH-TO-quarvel-cli (the version: project()'s)
set -u
cli=$(realpath "$1")
version=${QUARVEL_VERSION:?the version quarvel-cli should print}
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
  check "progress line shows the name, then what the labels hold" \
    $'\r'"$fifo: 1 MiB"$'\r'"$fifo: 2 MiB"$'\r\e[K'"$fifo: the labels say \"fifo?[31m?\", as the name cannot stand in them: it holds control characters or bytes that are not UTF-8; -n NAME lists it under another name"$'\r' \
    "$(cat tty.txt)"
fi

# The output, the labels' name and the part of the input, alone and together: each row is
# the arguments, then the listing (from standard output, or from the file -o names).
printf 'ABCDEFGHIJKLMNOPQR' > ab.bin
printf 'xy' > xy.bin
first='\t0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4A,0x4B,0x4C,0x4D,0x4E,0x4F,0x50,_\r\n'
while IFS='|' read -r args listing; do
  listing=${listing//'$first'/$first}
  rm -f out.hex
  "$cli" $args < xy.bin > out.txt 2> err.txt # $args split at spaces into the arguments
  status=$?
  [ -e out.hex ] && mv out.hex out.txt
  check "$args: exit status" 0 $status
  check "$args: listing" "$(printf "$listing"; echo .)" "$(cat out.txt; echo .)"
  check "$args: no error" "" "$(cat err.txt)"
done << 'EOF'
-n tbl --stdout ab.bin|;tbl_0:\r\nCDATA$first\t0x51,0x52\r\n
-s 16 --stdout ab.bin|;ab.bin_0:\r\nCDATA\t0x51,0x52\r\n
-l 2 --stdout ab.bin|;ab.bin_0:\r\nCDATA\t0x41,0x42\r\n
-s 0x10 -l 1 -n x --stdout ab.bin|;x_0:\r\nCDATA\t0x51\r\n
--offset=1 --length=0x2 --stdout ab.bin|;ab.bin_0:\r\nCDATA\t0x42,0x43\r\n
-s 18 --stdout ab.bin|;ab.bin_\r\n
-s 99 -l 5 --stdout ab.bin|;ab.bin_\r\n
-s 0x7fffffffffffffff --stdout ab.bin|;ab.bin_\r\n
-o - -l 1 ab.bin|;ab.bin_0:\r\nCDATA\t0x41\r\n
--name= -l 1 --stdout ab.bin|;_0:\r\nCDATA\t0x41\r\n
-o out.hex ab.bin|;ab.bin_0:\r\nCDATA$first\t0x51,0x52\r\n
-o out.hex -n t -s 17 ab.bin|;t_0:\r\nCDATA\t0x52\r\n
--output=out.hex -l 1 ab.bin|;ab.bin_0:\r\nCDATA\t0x41\r\n
-|;stdin_0:\r\nCDATA\t0x78,0x79\r\n
-n key -s 1 -|;key_0:\r\nCDATA\t0x79\r\n
-o out.hex -|;stdin_0:\r\nCDATA\t0x78,0x79\r\n
--decode -o out.hex one.bin.hex|A
EOF
check "-o writes no FILE.hex" "" "$(ls ab.bin.hex 2> /dev/null)"
check "--decode from standard input" "A" "$("$cli" --decode - < one.bin.hex)"
"$cli" --decode -o out.bin - < one.bin.hex
check "--decode -o from standard input" "A" "$(cat out.bin)"
rm -f out.bin

# A label holds one line of the listing's code page (Windows-1252 here, as in Wine's
# English Windows). A file's name it cannot hold is listed as it can, and the user is told
# once; a name given with -n is refused instead. Each row: the arguments, the exit status,
# the listing's first line (or "none"), and the message's first line after "quarvel-cli: ".
lacks="as the name cannot stand in them: the listing's code page cannot hold all of its characters"
advice="-n NAME lists it under another name"
printf A > 日本.bin
printf A > ő.bin
printf A > café.bin
while IFS='|' read -r args status first message; do
  rm -f out.hex
  "$cli" -o out.hex $args 2> err.txt # $args split at spaces into the arguments
  check "$args: exit status" "$status" $?
  check "$args: first line" "$(printf "$first")" \
    "$([ -e out.hex ] && head -n 1 out.hex | tr -d '\r' || echo none)"
  check "$args: message" "${message:+quarvel-cli: }$(eval "echo \"$message\"")" "$(head -n 1 err.txt)"
done << 'EOF'
日本.bin|0|;??.bin_0:|日本.bin: the labels say \"??.bin\", $lacks; $advice
ő.bin|0|;o.bin_0:|ő.bin: the labels say \"o.bin\", $lacks; $advice
café.bin|0|;caf\xe9.bin_0:|
-n key 日本.bin|0|;key_0:|
-n 日本 one.bin|2|none|the name '日本' cannot stand in labels: the listing's code page cannot hold all of its characters
EOF
rm -f 日本.bin ő.bin café.bin out.hex

# Standard input is read from where it stands: what dd left of it, as cat reads it.
{
  dd bs=1 count=1 of=/dev/null 2> /dev/null
  "$cli" -
} < xy.bin > out.txt 2> err.txt
check "- after dd took a byte: exit status" 0 $?
check "- after dd took a byte: the rest" $';stdin_0:\r\nCDATA\t0x79\r\n.' "$(cat out.txt; echo .)"
check "- after dd took a byte: no error" "" "$(cat err.txt)"

# A part of a 1 MiB file is the listing of the same bytes cut out with dd.
awk 'BEGIN { srand(20); for (i = 0; i < 65536; i++) printf "%08x", int(rand() * 4294967296) }' |
  xxd -r -p > mib.bin
for part in "0 1" "1 16" "131071 131073" "300000 0x20000" "0x80000 999999"; do
  set -- $part
  dd if=mib.bin of=cut.bin iflag=skip_bytes,count_bytes skip=$(($1)) count=$(($2)) 2> /dev/null
  "$cli" -n cut.bin --stdout cut.bin > dd.txt
  "$cli" -s "$1" -l "$2" -n cut.bin --stdout mib.bin > part.txt
  check "part $part: the bytes dd cuts out" "" "$(cmp dd.txt part.txt 2>&1)"
done
rm -f mib.bin cut.bin dd.txt part.txt

# -o keeps a save's promises: an earlier file stays as it was on a failure, nothing is left
# behind, and the input is never the output.
printf 'earlier' > out.hex
before=$(ls -A | paste -sd '|')
"$cli" -o out.hex missing.bin 2> err.txt
check "-o, missing input: exit status" 1 $?
check "-o, missing input: message" "quarvel-cli: missing.bin: File not found" "$(cat err.txt)"
check "-o, missing input: earlier file kept" "earlier" "$(cat out.hex)"
check "-o, missing input: nothing left behind" "$before" "$(ls -A | paste -sd '|')"
"$cli" -o ab.bin ab.bin 2> err.txt
check "-o onto the input: exit status" 1 $?
check "-o onto the input: message" "quarvel-cli: ab.bin: input file is output file" "$(cat err.txt)"
check "-o onto the input: input kept" "ABCDEFGHIJKLMNOPQR" "$(cat ab.bin)"
"$cli" --decode -o out.hex one.bin.hex 2> err.txt
check "--decode -o onto a file: exit status" 1 $?
check "--decode -o onto a file: kept" "earlier" "$(cat out.hex)"
rm -f out.hex out.txt

# Usage errors: exit status 2, nothing written (the in-process tests hold every case).
for args in "-o x.hex ab.bin xy.bin" "-s -1 ab.bin" "-l 1k ab.bin" "-n $(printf 'a\eb') ab.bin" \
  "--decode -n x one.bin.hex" "-o" "- -" "--output= ab.bin"; do
  "$cli" $args > out.txt 2> err.txt
  check "usage error: $args" 2 $?
  check "usage error: $args: nothing written" "" "$(cat out.txt; ls x.hex ab.bin.hex 2> /dev/null)"
  rm -f x.hex ab.bin.hex
done
rm -f out.txt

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
check "version" "quarvel-cli $version" "$("$cli" --version)"

finish
