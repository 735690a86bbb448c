#!/usr/bin/env bash
# Quarvel.exe under Wine on this X display (scripts/with-xvfb.sh gives one), with openbox
# as the window manager: each scenario starts the program, drives it with xdotool and reads
# it with window_probe.exe. Listings are compared with those of the given quarvel-cli.
# Usage: QUARVEL_VERSION=VERSION window_wine_test.sh WINE QUARVEL_EXE PROBE_EXE QUARVEL_CLI
#   MEMO_TESTS_EXE ACCESSIBLE_TESTS_EXE [SCENARIO...]
# (the version: project()'s; MEMO_TESTS_EXE and ACCESSIBLE_TESTS_EXE: the text area's and the
# accessibility's own tests, on this display)
set -euo pipefail
wine=$1 quarvel=$2 probe_exe=$3 cli=$4 memo_tests=$5 accessible_tests=$6
version=${QUARVEL_VERSION:?the version Quarvel.exe should print}
shift 6
# Wine reads the arguments in the locale's character set.
export LC_ALL=C.UTF-8 WINEDEBUG=-all

work=$(mktemp -d)
window_pid=""
openbox_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  [ -n "${wineserver:-}" ] && "$wineserver" -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Polls COMMAND until it succeeds, for up to wait_limit seconds.
wait_limit=60
wait_until() {
  local what=$1 deadline=$((SECONDS + wait_limit))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: timed out waiting until $what"
      probe controls 2>&1 | sed 's/^/  window: /' || true
      return 1
    fi
    sleep 0.1
  done
}

win_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }
probe() { "$wine" "$probe_exe" "$@"; }
# xdotool's search fails when a window goes while it looks (a dialog that just closed): a
# search that fails or finds nothing is made again, for two seconds.
form_id() {
  local id attempt
  for attempt in {1..20}; do
    id=$(xdotool search --onlyvisible --name '^Quarvel converter$' 2>/dev/null | head -n 1) || true
    [ -z "$id" ] || { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
box_shows() { xdotool search --onlyvisible --name "^$1\$"; }
box_gone() { ! xdotool search --onlyvisible --name "^$1\$"; }
# Keys to the window as a person types them: the window active first.
keys() { xdotool windowactivate --sync "$(form_id)" key --clearmodifiers "$@"; }
keys_to() { xdotool windowactivate --sync "$(box_shows "$1")" key --clearmodifiers "${@:2}"; }
controls_show() { probe controls | grep -qF -- "$1"; }
status_is() { probe controls | grep -qxF -- "Static 163,8 430x25 visible enabled \"$1\""; }
focus_is() { [ "$(probe focus)" = "$1" ]; }
text_is() { [ "$(probe text)" = "$1" ]; }
# The open dialog shows the file's folder, with the file's name to confirm, and offers every
# file.
dialog_offers() {
  probe box Open >"$work/dialog"
  grep -qxF "Edit \"$1\"" "$work/dialog" && grep -qF "\"$(basename "$work")\"" "$work/dialog" &&
    grep -qxF 'ComboBox "All files (*.*)"' "$work/dialog"
}
program_ended() {
  local state
  state=$(ps -o stat= -p "$window_pid") || return 0
  [[ $state == Z* ]]
}

start_window() {
  "$wine" "$quarvel" "$@" &
  window_pid=$!
  # The first window in a new Wine prefix takes a minute or more: Wine sets up its desktop.
  wait_limit=240 wait_until "the window shows" form_id
  wait_until "the window answers the probe" probe controls
}

# Alt+F4, as a person closes it; the program must end by itself.
close_window() {
  keys alt+F4
  wait_until "the program ends once its window is closed" program_ended
  wait "$window_pid" || true
  window_pid=""
}

# FILE's listing by the reference quarvel-cli, in $work/expected/.
expected_listing() {
  mkdir -p "$work/expected"
  cp "$work/$1" "$work/expected/$1"
  (cd "$work/expected" && "$cli" "$1")
}

# The window saved FILE's listing as the CLI does, says so (or says STATUS, after a run of
# several files), and shows the file's text: every line ends in CR LF.
check_converted() {
  local file=$1 bytes
  expected_listing "$file"
  bytes=$(stat -c %s "$work/expected/$file.hex")
  wait_until "the status strip says $file was saved" \
    status_is "${2:-Saved $(win_path "$work/$file.hex") ($(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$bytes") bytes)}"
  cmp "$work/$file.hex" "$work/expected/$file.hex"
  probe text >"$work/shown"
  cmp "$work/expected/$file.hex" "$work/shown"
}

# Random bytes from a fixed, printed seed.
make_input() {
  echo "  input $1: $2 bytes, seed $3"
  perl -e 'srand($ARGV[1]); print pack("C*", map { int rand 256 } 1 .. $ARGV[0])' "$2" "$3" \
    >"$work/$1"
}

scenario_converts_the_file_named_on_the_command_line() {
  make_input cmd.bin 300000 1601
  start_window "$(win_path "$work/cmd.bin")"
  check_converted cmd.bin
  close_window
}

# Help, the version and a wrong option are answered on the console, with no window.
scenario_options_answer_on_the_console() {
  local status=0
  [ "$("$wine" "$quarvel" --version)" = "quarvel $version" ]
  "$wine" "$quarvel" --bogus 2>"$work/stderr" || status=$?
  [ "$status" -eq 2 ] || { echo "FAIL: --bogus ended with $status"; return 1; }
  diff - "$work/stderr" <<'END'
quarvel: Unknown option 'bogus'.
Usage: quarvel [--help] [--version] [FILE...]
END
}

# "/?" asks for the help as Windows programs are asked: on the console the program was
# started from, or, with none (from Explorer), in a message box.
scenario_slash_question_mark_shows_the_help() {
  "$wine" "$quarvel" --help >"$work/help"
  grep -qxF '  /?             Displays this help, as --help does.' "$work/help"
  timeout 60 "$wine" "$quarvel" '/?' | cmp - "$work/help" # a window instead would not end
  "$wine" "$quarvel" '/?' >&- 2>&- &
  window_pid=$!
  wait_until "the help box shows" box_shows Quarvel
  probe box Quarvel >"$work/box"
  # A list, not columns: the box's font aligns none.
  diff - "$work/box" <<'END'
title "Quarvel"
Button "OK"
Static "Usage: quarvel [options] [FILE...]
Turns any file into a hex listing, shown and saved beside it as FILE.hex.

Options:
-h, --help: Displays help on commandline options.
/?: Displays this help, as --help does.
-v, --version: Displays version information.
--: Ends the options: every later argument is a file.

Arguments:
[FILE...]: Files to convert at start, each in turn.
"
END
  keys_to Quarvel Return
  wait_until "the program ends once the box is closed" program_ended
  wait "$window_pid" || true
  window_pid=""
}

scenario_layout_at_96_dpi() {
  start_window
  probe controls >"$work/controls"
  diff - "$work/controls" <<'END'
client 601x675
Button 8,8 147x25 visible enabled "Select file..."
Static 163,8 430x25 visible enabled ""
Scintilla 8,39 585x628 visible enabled
Button 163,8 75x25 hidden enabled "Cancel"
msctls_progress32 246,8 347x25 hidden enabled ""
END
  close_window
}

# Wine's screen at 120 dpi (the registry's LogPixels, read as a program starts): the
# window scales its places, the monitor's DPI being the system's here.
set_dpi() { "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f; }

scenario_layout_at_120_dpi() {
  set_dpi 120 >/dev/null 2>&1
  start_window
  probe controls >"$work/controls"
  set_dpi 96 >/dev/null 2>&1
  diff - "$work/controls" <<'END'
client 751x844
Button 10,10 184x31 visible enabled "Select file..."
Static 204,10 538x31 visible enabled ""
Scintilla 10,49 731x785 visible enabled
Button 204,10 94x31 hidden enabled "Cancel"
msctls_progress32 308,10 434x31 hidden enabled ""
END
  close_window
}

# At any DPI the window opens inside its monitor's work area (the 1280x1024 screen here):
# where the designed size does not fit, it takes the work area, and the text area shrinks
# with it so that its scroll bar stays in reach.
fits_its_work_area() {
  local window work client memo
  window=$(probe frame | sed -n 's/^window //p')
  work=$(probe frame | sed -n 's/^work //p')
  client=$(probe controls | sed -n 's/^client //p')
  memo=$(probe controls | sed -n 's/^Scintilla \([^ ]*\) \([^ ]*\) .*/\1 \2/p')
  echo "  window $window, work area $work, client $client, text area $memo"
  awk -v w="$window" -v a="$work" -v c="$client" -v m="$memo" 'BEGIN {
    split(w, W, "[, x]"); split(a, A, "[, x]"); split(c, C, "x"); split(m, M, "[, x]")
    inside = W[1] >= A[1] && W[2] >= A[2] && W[1] + W[3] <= A[1] + A[3] && W[2] + W[4] <= A[2] + A[4]
    reachable = M[1] + M[3] <= C[1] && M[2] + M[4] <= C[2]
    exit !(inside && reachable)
  }'
}

scenario_fits_the_work_area_at_any_dpi() {
  local dpi
  for dpi in 96 120 144 192; do
    set_dpi "$dpi" >/dev/null 2>&1
    start_window
    fits_its_work_area || { set_dpi 96 >/dev/null 2>&1; echo "FAIL: at $dpi dpi"; return 1; }
    close_window
  done
  set_dpi 96 >/dev/null 2>&1
}

# A window made smaller than designed shrinks the text area with it, its margins kept;
# made larger again, the text area is back at its designed size, and grows no further.
memo_is() { probe controls | grep -qF "Scintilla 8,39 $1 "; }
client_is() { probe controls | grep -qxF "client $1"; }

scenario_a_smaller_window_shrinks_the_text_area() {
  start_window
  xdotool windowsize --sync "$(form_id)" 400 300
  local client
  client=$(probe controls | sed -n 's/^client //p')
  wait_until "the text area keeps its margins" memo_is "$((${client%x*} - 16))x$((${client#*x} - 47))"
  xdotool windowsize --sync "$(form_id)" 900 900
  wait_until "the window is larger than designed" eval '! client_is "$client"'
  wait_until "the text area is at its designed size" memo_is 585x628
  close_window
}

# The dialog opens on the file remembered from the last run (the previous scenario's), and
# a typed path converts.
scenario_button_opens_the_dialog_and_a_typed_path_converts() {
  make_input typed.bin 5000 1602
  start_window
  wait_until "the button has the focus" focus_is 'Button "Select file..."'
  keys space
  wait_until "the open dialog shows" box_shows Open
  wait_until "the dialog offers the last file in its folder" dialog_offers cmd.bin ||
    { cat "$work/dialog"; return 1; }
  keys_to Open End shift+Home
  xdotool type --delay 5 "$(win_path "$work/typed.bin")"
  keys_to Open Return
  check_converted typed.bin
  close_window
}

scenario_a_missing_file_shows_the_error_box() {
  start_window "$(win_path "$work/missing.bin")"
  wait_until "the error box shows" box_shows Quarvel
  probe box Quarvel >"$work/box"
  diff - "$work/box" <<'END'
title "Quarvel"
Button "OK"
Static "File not found."
END
  keys_to Quarvel Return
  wait_until "the error box closes" box_gone Quarvel
  status_is "Could not convert $(win_path "$work/missing.bin"): File not found."
  close_window
}

# Tab and Shift+Tab move between the button and the text area; Enter and Ctrl+O open the
# dialog, Esc closes it.
scenario_keys() {
  start_window
  local steps=(
    # keys      the focus afterwards, or the dialog that shows
    "Tab        focus:Scintilla"
    "Tab        focus:Button \"Select file...\""
    "shift+Tab  focus:Scintilla"
    "ctrl+o     dialog"
    "shift+Tab  focus:Button \"Select file...\""
    "Return     dialog"
  )
  local step key expected
  for step in "${steps[@]}"; do
    key=${step%% *}
    expected=$(sed 's/^[^ ]* *//' <<<"$step")
    keys "$key"
    if [ "$expected" = dialog ]; then
      wait_until "$key opens the dialog" box_shows Open
      keys_to Open Escape
      wait_until "Esc closes the dialog" box_gone Open
    else
      wait_until "$key leaves the focus on ${expected#focus:}" focus_is "${expected#focus:}"
    fi
  done
  close_window
}

# Ctrl+A and Ctrl+C in the text area put the whole listing on the clipboard as another
# Windows program reads it: the saved file's text, CR LF and all. Wine offers it to X
# programs such as xclip too, with X's line ends. Enter inserts CR LF, as in Windows' own
# text areas.
clipboard_holds() { probe clipboard | cmp -s - "$1"; }
x_clipboard_holds() { xclip -selection clipboard -o | tr -d '\r' | cmp -s - <(tr -d '\r' <"$1"); }

scenario_select_all_and_copy() {
  make_input copied.bin 3000 1605
  start_window "$(win_path "$work/copied.bin")"
  check_converted copied.bin
  keys Tab
  wait_until "Tab leaves the focus on the text area" focus_is Scintilla
  # The copy is read when pasted: typing over the listing first leaves it as copied.
  keys ctrl+a ctrl+c x Return y
  wait_until "the listing is typed over, Enter giving CR LF" text_is $'x\r\ny'
  wait_until "the clipboard holds the saved file's text" clipboard_holds "$work/copied.bin.hex"
  wait_until "X programs get the same text" x_clipboard_holds "$work/copied.bin.hex"
  close_window
}

# The listing is saved at the engine's pace: an input this long is still converting when Esc
# comes.
scenario_esc_cancels_a_1500_mb_conversion() {
  truncate -s 1500M "$work/big.bin"
  start_window "$(win_path "$work/big.bin")"
  wait_until "Cancel shows" controls_show 'Button 163,8 75x25 visible enabled "Cancel"'
  keys Escape
  wait_until "the status strip says it was cancelled" status_is "Cancelled: nothing saved"
  [ "$(ls "$work")" = "$(ls "$work" | grep -v '^big.bin.hex')" ] # nothing with its name
  [ -z "$(probe text)" ] || { echo "FAIL: text left after a cancel"; return 1; }
  close_window
}

# Once the listing of 12 MB of zeros (65 MB) is saved, nearly all of it is still to be shown
# (a few seconds under Wine). The program is stopped the moment the file is there,
# so that Esc reaches it before the rest is shown, however long sending the key takes; the
# strip then says not all is shown.
scenario_esc_after_the_save_stops_the_showing() {
  truncate -s 12M "$work/saved.bin"
  expected_listing saved.bin
  local bytes deadline=$((SECONDS + 60))
  bytes=$(stat -c %s "$work/expected/saved.bin.hex" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  start_window
  xdotool windowactivate --sync "$(form_id)" # for the key sent while the program is stopped
  probe drop "$(win_path "$work/saved.bin")"
  until [ -e "$work/saved.bin.hex" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the listing is not saved"; return 1; }
    sleep 0.01
  done
  kill -STOP "$window_pid"
  xdotool key Escape || { kill -CONT "$window_pid"; return 1; }
  kill -CONT "$window_pid"
  wait_until "the strip says not all is shown" status_is \
    "Saved $(win_path "$work/saved.bin.hex") ($bytes bytes); not all of it is shown: Cancelled"
  cmp "$work/saved.bin.hex" "$work/expected/saved.bin.hex"
  controls_show 'Button 163,8 75x25 hidden enabled "Cancel"'
  close_window
}

# Dropped files convert in turn, as from the dialog; dropped folders are not converted, and
# the strip names them.
scenario_dropped_files_convert() {
  make_input dropped1.bin 70000 1603
  make_input dropped2.bin 1000 1604
  mkdir "$work/folder"
  start_window
  probe drop "$(win_path "$work/folder")"
  wait_until "the strip names the folder" status_is "Folder not converted: folder"
  probe drop "$(win_path "$work/dropped1.bin")" "$(win_path "$work/folder")" \
    "$(win_path "$work/dropped2.bin")"
  check_converted dropped2.bin "2 of 2 saved; folder not converted: folder"
  expected_listing dropped1.bin
  cmp "$work/dropped1.bin.hex" "$work/expected/dropped1.bin.hex"
  box_gone Quarvel || { echo "FAIL: the folder was taken"; return 1; }
  close_window
}

# What a screen reader reads of each control through Active Accessibility: roles and names
# (Wine's standard objects call every control a client area, and name the text area by its
# whole text), the text area's value the caret's line, hidden controls invisible; and the
# strip's new verdict is announced as a name change. Wine's words: "text" for an editable
# text (Windows' GetRoleText says "editable text"); "focusable" on every control and the
# unnamed window objects of the buttons are Wine's standard objects' answers, where Windows'
# call only the buttons and the text area focusable, and name a window object by its text.
caret_line_is() { probe accessible | grep -qxF "Scintilla: text \"Listing\" value \"$1\" $2"; }

scenario_screen_readers_read_every_control() {
  printf '\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10' >"$work/s.bin"
  local saved description
  saved="Saved $(win_path "$work/s.bin.hex") (107 bytes)"
  description='description "The hex listing of the file converted last, as saved beside it"'
  start_window
  # Before any verdict, the empty strip is named for what it is.
  probe accessible >"$work/accessible"
  grep -qxF 'Static: static text "Status" visible focusable' "$work/accessible" ||
    { cat "$work/accessible"; return 1; }
  probe events name >"$work/events" &
  local events_pid=$!
  wait_until "the probe listens for name changes" grep -qx listening "$work/events"
  probe drop "$(win_path "$work/s.bin")"
  check_converted s.bin
  wait "$events_pid" || { cat "$work/events"; return 1; }
  diff - "$work/events" <<END
listening
name change: Static "$saved"
END
  keys Tab
  wait_until "Tab leaves the focus on the text area" focus_is Scintilla
  keys ctrl+Home
  wait_until "the caret is on the first line" caret_line_is ';s.bin_0:' \
    "visible focusable $description" || { probe accessible; return 1; }
  probe accessible >"$work/accessible"
  grep -v '^msctls_progress32: ' "$work/accessible" | diff - <(cat <<END
Button: push button "Select file..." visible focusable
Button window: no name
Static: static text "$saved" visible focusable
Static window: "$saved"
Scintilla: text "Listing" value ";s.bin_0:" visible focusable $description
Scintilla window: "Listing"
Button: push button "Cancel" invisible focusable
Button window: no name
msctls_progress32 window: "Conversion progress"
END
)
  # What the hidden bar said last: "0%" or "100%", or of the showing after the save, as the
  # conversion's ticks fell.
  local bar='msctls_progress32: progress bar "Conversion progress"'
  grep -qxE "$bar value \"(Saved s.bin.hex; showing )?[0-9]+%\" invisible focusable" \
    "$work/accessible" ||
    { cat "$work/accessible"; return 1; }
  # The caret goes to the next line: its text is the value, and a screen reader is told.
  local second_line
  second_line=$(printf 'CDATA\t%s' \
    '0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,_')
  probe events value >"$work/events" &
  events_pid=$!
  wait_until "the probe listens for value changes" grep -qx listening "$work/events"
  keys Down
  wait_until "the value is the caret's line" caret_line_is "$second_line" \
    "visible focusable $description" || { probe accessible; return 1; }
  wait "$events_pid" || { cat "$work/events"; return 1; }
  diff - "$work/events" <<END
listening
value change: Scintilla "$second_line"
END
  close_window
}

# A name the code page lacks: the labels hold "?" for it, and the text area, its copy and a
# screen reader get what the file holds; the strip says so.
scenario_labels_shown_are_the_files() {
  printf 'ABCDEFGHIJKLMNOPQRST' >"$work/日本.bin"
  local lacks="as the name cannot stand in them: the listing's code page cannot hold all of its characters"
  start_window
  probe drop "$(win_path "$work/日本.bin")"
  wait_until "the strip says what the labels hold" status_is \
    "Saved $(win_path "$work/日本.bin.hex") (123 bytes); the labels say \"??.bin\", $lacks; quarvel-cli -n NAME lists it under another name"
  [ "$(head -n 1 "$work/日本.bin.hex")" = $';??.bin_0:\r' ]
  probe text >"$work/shown"
  cmp "$work/日本.bin.hex" "$work/shown"
  keys Tab
  wait_until "Tab leaves the focus on the text area" focus_is Scintilla
  keys ctrl+Home
  wait_until "a screen reader reads the file's first line" caret_line_is ';??.bin_0:' \
    'visible focusable description "The hex listing of the file converted last, as saved beside it"'
  keys ctrl+a ctrl+c
  wait_until "the clipboard holds the saved file's text" clipboard_holds "$work/日本.bin.hex"
  close_window
}

# Each verdict is announced as a live region's change, which NVDA and Narrator speak where the
# focus is elsewhere; the strip emptied as a conversion starts is not: the first live region
# change after each drop is its verdict.
drop_saved() { probe drop "$(win_path "$work/v1.bin")"; }
drop_two() { probe drop "$(win_path "$work/v1.bin")" "$(win_path "$work/v2.bin")"; }
drop_missing() {
  probe drop "$(win_path "$work/none.bin")"
  wait_until "the error box shows" box_shows Quarvel
  keys_to Quarvel Return
  wait_until "the error box closes" box_gone Quarvel
}
drop_and_cancel() {
  probe drop "$(win_path "$work/long.bin")"
  wait_until "Cancel shows" controls_show 'Button 163,8 75x25 visible enabled "Cancel"'
  keys Escape
}

scenario_verdicts_are_announced_as_a_live_region() {
  printf A >"$work/v1.bin"
  printf AB >"$work/v2.bin"
  truncate -s 1500M "$work/long.bin" # still converting when Esc comes
  start_window
  local action expected events_pid
  while IFS='|' read -r action expected; do
    probe events live >"$work/live" </dev/null &
    events_pid=$!
    wait_until "the probe listens for live regions" grep -qx listening "$work/live"
    "$action" </dev/null # Wine reads what the table has left
    wait "$events_pid" || { echo "FAIL: after $action"; cat "$work/live"; return 1; }
    printf 'listening\nlive region change: Static "%s"\n' "$expected" | diff - "$work/live"
  done <<END
drop_saved|Saved $(win_path "$work/v1.bin.hex") (24 bytes)
drop_missing|Could not convert $(win_path "$work/none.bin"): File not found.
drop_two|2 of 2 saved
drop_and_cancel|Cancelled: nothing saved
END
  # Ended as taskkill ends it: whether closing ends the program after a cancelled 1500 MB
  # conversion is the Esc scenario's to check.
  "$wine" taskkill /F /IM Quarvel.exe >/dev/null 2>&1
  wait_until "the program ends" program_ended
  wait "$window_pid" 2>/dev/null || true
  window_pid=""
}

scenario_closing_during_a_conversion_ends_the_program() {
  truncate -s 1500M "$work/closed.bin" # still converting when closed
  start_window "$(win_path "$work/closed.bin")"
  wait_until "Cancel shows" controls_show 'Button 163,8 75x25 visible enabled "Cancel"'
  close_window
  [ ! -e "$work/closed.bin.hex" ] || { echo "FAIL: a listing after closing"; return 1; }
}

# Killed mid-conversion, by taskkill /F as by a crash, the window leaves no temporary file:
# it is marked for deletion until the listing is put in place.
temporaries() { ls "$work" | grep -E '^~qv.*\.tmp$'; }
no_temporaries() { ! temporaries; }
scenario_taskkill_mid_conversion_leaves_nothing() {
  truncate -s 1500M "$work/killed.bin" # sparse, and long enough to be killed in the middle
  start_window "$(win_path "$work/killed.bin")"
  wait_until "a temporary file is written" temporaries
  "$wine" taskkill /F /IM Quarvel.exe >/dev/null 2>&1
  wait_until "the program ends" program_ended
  wait "$window_pid" 2>/dev/null || true
  window_pid=""
  wait_until "no temporary file is left" no_temporaries
  [ "$(ls "$work" | grep killed)" = killed.bin ] || { ls "$work"; return 1; }
  rm "$work/killed.bin"
}

# The text area's own tests, which need this display.
scenario_the_text_area_moves_into_its_room() {
  "$wine" "$memo_tests" --gtest_brief=1
}

# What the window asks of the system's property service, which Wine's does not keep: the
# status strip is a polite live region for UI Automation.
scenario_the_strip_is_marked_a_live_region() {
  "$wine" "$accessible_tests" --gtest_brief=1
}

# A Wine server the console tests left lingers a few seconds, and a program that starts as
# it ends dies at once ("connection reset"): wait until it is gone, then keep one server for
# the whole run, so that none ends between two scenarios either.
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -w
"$wineserver" -p

# A window manager of its own: openbox activates windows and closes them on Alt+F4.
openbox --sm-disable --config-file /dev/null >/dev/null 2>&1 &
openbox_pid=$!
wait_until "openbox manages the display" eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
set_dpi 96 >/dev/null 2>&1 # as a scenario that failed at another DPI may have left it

# In this order: the dialog's scenario finds the file the first one converted.
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(
  converts_the_file_named_on_the_command_line
  button_opens_the_dialog_and_a_typed_path_converts
  options_answer_on_the_console
  slash_question_mark_shows_the_help
  layout_at_96_dpi
  layout_at_120_dpi
  fits_the_work_area_at_any_dpi
  a_smaller_window_shrinks_the_text_area
  a_missing_file_shows_the_error_box
  keys
  select_all_and_copy
  esc_cancels_a_1500_mb_conversion
  esc_after_the_save_stops_the_showing
  dropped_files_convert
  screen_readers_read_every_control
  labels_shown_are_the_files
  verdicts_are_announced_as_a_live_region
  closing_during_a_conversion_ends_the_program
  taskkill_mid_conversion_leaves_nothing
  the_text_area_moves_into_its_room
  the_strip_is_marked_a_live_region
)
passed=0 failed=0
for scenario in "${scenarios[@]}"; do
  echo "scenario: ${scenario//_/ }"
  set +e
  (
    set -e
    trap '[ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null' EXIT
    "scenario_$scenario"
  )
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
  else
    echo "FAILED: ${scenario//_/ }"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
