#!/usr/bin/env bash
# quarvel-cli as a hostile world meets it: late FIFO writers, signals mid-way, file-size
# limits, existing outputs, planted links, folders that refuse new files, long names.
# Usage: cli_safety_test.sh PATH-TO-quarvel-cli
set -u
cli=$(realpath "$1")
random_bytes=$(realpath "$(dirname "$0")/../bench/random_bytes.sh")
source "$(dirname "$0")/check.sh"
chmod 755 "$work"

# Inputs from a fixed seed, printed, so that a failure can be run again; QUARVEL_TEST_SEED
# picks others.
test_seed=${QUARVEL_TEST_SEED:-20261215}
echo "QUARVEL_TEST_SEED=$test_seed"

# A FIFO is read as cat reads it: the writer may come late.
mkfifo p
(sleep 0.3; printf 'data' > p) &
"$cli" p
check "late FIFO writer: exit status" 0 $?
check "late FIFO writer: every byte" $';p_0:\r\nCDATA\t0x64,0x61,0x74,0x61\r\n.' "$(cat p.hex; echo .)"
wait
rm p p.hex

# A signal mid-way: the CLI reads a FIFO that has been fed 20 MiB and stays open, so it is
# surely mid-way. It ends with the signal's status and leaves the folder as it was. Job
# control on, so that the background CLI does not start with SIGINT ignored.
set -m
"$random_bytes" $((4 << 20)) "$test_seed" > seed
"$cli" seed
for job in convert decode; do
  for sig in INT TERM HUP KILL; do
    if [ $job = convert ]; then input=big target=big.hex; else input=big.hex target=big; fi
    mkfifo "$input"
    printf 'earlier' > "$target"
    before=$(ls -A | paste -sd '|')
    if [ $job = convert ]; then "$cli" "$input" & else "$cli" --decode -f "$input" & fi
    pid=$!
    exec 3> "$input" # returns once the CLI has opened the FIFO
    if [ $job = convert ]; then
      head -c $((20 << 20)) /dev/zero >&3
    else
      sed 's/^;seed_/;big_/' seed.hex | head -c $((20 << 20)) >&3
    fi
    kill -s $sig $pid
    wait $pid 2> /dev/null
    status=$?
    exec 3>&-
    check "$job, SIG$sig: exit status" $((128 + $(kill -l $sig))) $status
    check "$job, SIG$sig: earlier file kept" "earlier" "$(cat "$target")"
    check "$job, SIG$sig: nothing left behind" "$before" "$(ls -A | paste -sd '|')"
    rm "$input" "$target"
  done
done
set +m

# A file-size limit is an ordinary write error.
printf 'earlier' > seed.hex
(ulimit -f 1024; exec "$cli" seed) 2> err.txt
check "file-size limit: exit status" 1 $?
check "file-size limit: message" "quarvel-cli: seed: Stream write error: File too large" "$(cat err.txt)"
check "file-size limit: earlier listing kept" "earlier" "$(cat seed.hex)"
check "file-size limit: nothing left behind" "err.txt|seed|seed.hex" "$(ls -A | paste -sd '|')"
rm seed seed.hex err.txt

# -o keeps every promise of a save: a failure mid-way keeps the earlier file and leaves
# nothing behind, and a link there is not followed.
"$random_bytes" 300000 "$test_seed" > seed
printf 'earlier' > named.hex
ln -s seed link.hex
before=$(ls -A | paste -sd '|')
(ulimit -f 100; exec "$cli" -o named.hex seed) 2> /dev/null
check "-o, file-size limit: exit status" 1 $?
check "-o, file-size limit: earlier file kept" "earlier" "$(cat named.hex)"
check "-o, file-size limit: nothing left behind" "$before" "$(ls -A | paste -sd '|')"
"$cli" -o link.hex seed 2> err.txt
check "-o onto a link" 'quarvel-cli: seed: Cannot create file "link.hex". It is a symbolic link, and files are never written through one' "$(cat err.txt)"
rm seed named.hex link.hex err.txt

# --decode leaves an existing file alone unless told --force (-f).
printf 'A' > a
"$cli" a
printf 'earlier' > a
chmod 444 a
"$cli" --decode a.hex 2> err.txt
check "existing output: exit status" 1 $?
check "existing output: message" \
  'quarvel-cli: a.hex: Cannot create file "a". File exists (--force replaces it)' "$(cat err.txt)"
check "existing output: kept" "earlier" "$(cat a)"
for force in --force -f; do
  printf 'earlier' > a
  "$cli" --decode $force a.hex
  check "$force: exit status" 0 $?
  check "$force: replaced" "A" "$(cat a)"
  check "$force: permissions kept" "444" "$(stat -c %a a)"
done
rm -f a a.hex err.txt

# Names up to the file system's limit: a 251-byte name has a 255-byte listing.
name=$(printf 'n%.0s' {1..251})
printf 'B' > "$name"
"$cli" "$name"
check "long name: exit status" 0 $?
check "long name: listing" ";${name}_0:"$'\r\nCDATA\t0x42\r\n.' "$(cat "$name.hex"; echo .)"
rm "$name" "$name.hex"

# --help and --version report a failed write, as listings do: into a full device or a closed
# standard output.
while IFS='|' read -r option into reason; do
  case $into in
    full) "$cli" "$option" > /dev/full 2> err.txt ;;
    closed) "$cli" "$option" >&- 2> err.txt ;;
  esac
  check "$option into a $into standard output: exit status" 1 $?
  check "$option into a $into standard output: message" \
    "quarvel-cli: <standard output>: Stream write error: $reason" "$(cat err.txt)"
done <<'EOF'
--help|full|No space left on device
--version|full|No space left on device
--help|closed|Bad file descriptor
--version|closed|Bad file descriptor
EOF

# Errors that used to show only a number.
ln -s loop2 loop1
ln -s loop1 loop2
"$cli" loop1 2> err.txt
check "symlink loop" "quarvel-cli: loop1: Symbolic link loop, or too many symbolic links" \
  "$(cat err.txt)"
rm loop1 loop2 err.txt

# As nobody, in a folder root owns (0755) holding files nobody may write: the file is
# written in place, only once the output is known good, and never through a link.
if [ "$(id -u)" -eq 0 ]; then
  as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
  nobody() { "${as_nobody[@]}" "$cli" "$@"; }
  mkdir shared victim
  printf 'private' > victim/private
  chown -R nobody:"$(id -gn nobody)" victim
  chmod 700 victim
  cd shared
  printf ';x_0:\r\nCDATA\t0x41,\r\n' > x.hex
  printf ';good_0:\r\nCDATA\t0x41,0x42\r\n' > good.hex
  printf ';tool_0:\r\nCDATA\t0x41\r\n' > tool.hex
  printf 'data' > data
  for f in x good m.hex; do printf 'earlier %s' $f > $f; done
  ln -s /proc/self/mem m
  ln -s ../victim/private tool
  ln -s ../victim/private data.hex
  chmod 666 x good m.hex
  cd ..

  nobody --decode -f shared/good.hex
  check "in place: exit status" 0 $?
  check "in place: written" "AB" "$(cat shared/good)"
  nobody --decode -f shared/x.hex 2> err.txt
  check "in place, damaged listing: message" \
    'quarvel-cli: shared/x.hex: line 2, column 12: expected "0x"' "$(cat err.txt)"
  check "in place, damaged listing: kept" "earlier x" "$(cat shared/x)"
  nobody shared/m 2> err.txt
  check "in place, read error: message" "quarvel-cli: shared/m: Read error on the device" \
    "$(cat err.txt)"
  check "in place, read error: kept" "earlier m.hex" "$(cat shared/m.hex)"
  nobody --decode -f shared/tool.hex 2> err.txt
  check "planted link, decode" 'quarvel-cli: shared/tool.hex: Cannot create file "shared/tool". It is a symbolic link, and files are never written through one' "$(cat err.txt)"
  # SIGTERM mid-way through an in-place conversion: the target is not touched before the end.
  printf 'earlier big.hex' > shared/big.hex
  mkfifo -m 666 shared/big
  chmod 666 shared/big.hex
  set -m
  "${as_nobody[@]}" "$cli" shared/big & # setpriv runs the CLI in its own process
  pid=$!
  exec 3> shared/big
  head -c $((20 << 20)) /dev/zero >&3
  kill -s TERM $pid
  wait $pid 2> /dev/null
  status=$?
  exec 3>&-
  set +m
  check "in place, SIGTERM: exit status" 143 $status
  check "in place, SIGTERM: kept" "earlier big.hex" "$(cat shared/big.hex)"
  nobody shared/data 2> err.txt
  check "planted link, convert: exit status" 1 $?
  check "planted links: victim's file kept" "private" "$(cat victim/private)"
  rm -rf shared victim err.txt
else
  echo "skipped: the cases as nobody need root"
fi

# A FAT file system through FUSE refuses chmod and chown (ENOSYS): files are saved there all
# the same, new ones and replacements.
if command -v fusefat > /dev/null && command -v mkfs.vfat > /dev/null; then
  mkfs.vfat -C fat.img 2048 > /dev/null
  mkdir fat
  if fusefat -o rw+ fat.img fat > /dev/null 2>&1; then
    printf 'A' > fat/x
    "$cli" fat/x 2> err.txt
    check "FAT: new listing: exit status" 0 $?
    printf 'earlier' > fat/x.hex
    "$cli" fat/x 2>> err.txt
    check "FAT: replaced listing: exit status" 0 $?
    check "FAT: listing" $';x_0:\r\nCDATA\t0x41\r\n.' "$(cat fat/x.hex; echo .)"
    "$cli" --decode -f fat/x.hex 2>> err.txt
    check "FAT: decoded, replacing: exit status" 0 $?
    check "FAT: no message" "" "$(cat err.txt)"
    check "FAT: nothing left behind" "x|x.hex" "$(ls -A fat | paste -sd '|')"
    umount fat
  else
    echo "skipped: fusefat cannot mount a FAT image here"
  fi
  rm -rf fat fat.img err.txt
else
  echo "skipped: the FAT cases need fusefat and mkfs.vfat (scripts/install-deps.sh)"
fi

# The input is never the output, and a save keeps what it replaces. Each case starts in a
# fresh folder holding the input x (300,000 pseudo-random bytes), sets up what it needs,
# then runs quarvel-cli as root or as nobody (in a folder root owns, where the output is
# gathered in $TMPDIR and written in place), with standard output appended to $append_to.
# It checks the exit status, standard error, and that x never changed.
if [ "$(id -u)" -eq 0 ]; then
  nobody_ids=(--reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
  new_case() {
    cd "$work" && rm -rf case && mkdir case && cd case || exit 1
    "$random_bytes" 300000 "$test_seed" > x
    chmod 644 x
  }
  run_case() { # WHO NAME STATUS ERROR ARGS...
    local who=$1 name=$2 status=$3 error=$4
    shift 4
    cp x ../x.copy
    chmod 755 .
    local runner=()
    [ "$who" = root ] || runner=(setpriv "${nobody_ids[@]}")
    "${runner[@]}" "$cli" "$@" >> "${append_to:-/dev/null}" 2> ../err.txt
    check "$who, $name: exit status" "$status" $?
    check "$who, $name: message" "$error" "$(cat ../err.txt)"
    check "$who, $name: input unchanged" "" "$(cmp x ../x.copy 2>&1)"
  }
  same="input file is output file"
  links="Cannot create file \"x.hex\". It has other links; not replaced in place"

  new_case && ln x x.hex
  run_case root "listing is a second name of the input" 1 "quarvel-cli: x: $same" x
  new_case && "$cli" x && mv x.hex y && rm x && ln y x && ln y x.hex
  run_case root "decoded file is a second name of the listing" 1 "quarvel-cli: x.hex: $same" \
    --decode -f x.hex
  new_case
  append_to=x run_case root "standard output appended to the input" 1 "quarvel-cli: x: $same" \
    --stdout x
  new_case && "$cli" x && rm x && mv x.hex x
  append_to=x run_case root "decoded bytes appended to the listing" 1 "quarvel-cli: x: $same" \
    --decode --stdout x
  new_case && chmod 666 x && ln x x.hex
  run_case nobody "listing is a hard link to the input, in place" 1 "quarvel-cli: x: $links" x
  new_case && echo kept > x.hex && chmod 666 x.hex && ln x.hex other
  run_case nobody "listing has another link, in place" 1 "quarvel-cli: x: $links" x
  check "listing with another link kept" "kept" "$(cat other)"
  new_case && echo kept > x.hex && chmod 666 x.hex
  TMPDIR=/nonexistent run_case nobody "temporary folder missing" 1 \
    'quarvel-cli: x: Cannot create temporary file in "/nonexistent": No such file or directory' x
  full=$(mktemp -d)
  if mount -t tmpfs -o size=64k tmpfs "$full" 2> /dev/null; then
    chmod 1777 "$full"
    head -c 1M /dev/zero > "$full/filler" 2> /dev/null
    new_case && echo kept > x.hex && chmod 666 x.hex
    TMPDIR=$full run_case nobody "temporary folder full" 1 \
      "quarvel-cli: x: Cannot write temporary file in \"$full\": No space left on device" x
    umount "$full"
  else
    echo "skipped: the full temporary folder needs to mount a tmpfs"
  fi
  rmdir "$full"

  # Owner and mode: nobody's private listing stays nobody's and private when root converts
  # again, so nobody can still read and replace it.
  new_case && chmod 777 . && (umask 077 && setpriv "${nobody_ids[@]}" "$cli" x)
  run_case root "listing of nobody's, replaced" 0 "" x
  check "owner and mode kept" "nobody 600" "$(stat -c '%U %a' x.hex 2> /dev/null)"
  new_case && chmod 777 . && (umask 077 && setpriv "${nobody_ids[@]}" "$cli" x)
  "$cli" x
  chmod 777 .
  run_case nobody "listing replaced by root, then by nobody" 0 "" x
  cd "$work" && rm -rf case x.copy err.txt
else
  echo "skipped: the input-is-output and owner cases need root"
fi

finish
