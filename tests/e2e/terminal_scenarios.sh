#!/usr/bin/env bash
# End-to-end scenarios of the window sizes the screen is shown on: 80 x 24, larger windows, and
# resizing between them, for the program the scenario's name ends in. Beside the pane under
# test a second one of 80 x 25 runs the same program with the same keys, in a directory of its
# own: what the pane under test shows is checked against it.
# Usage: terminal_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

program=${scenario##*_}
export LC_ALL=C.UTF-8  # bash counts the characters of a captured row, not its bytes

# A menu with a choice that runs and comes back, a pick list of nine items and a field.
write_menu() {  # write_menu DIRECTORY
  {
    printf ',The sizes menu.\n'
    printf '1F\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n0B\n01\n'
    printf '~Sizes page one\n'
    printf ':Run and come back\n?Writes ran.txt and starts the menu again\n'
    printf '\\echo ran >> ran.txt\n\\exec %s sizes.mnu\n' "$program"
    printf ':Pick one of nine\n?A pick list of nine items\n]Which one?\n'
    printf '[[item %s\n' one two three four five six seven eight nine
    printf '\\exec %s sizes.mnu\n' "$program"
    printf ':Type a word\n?A field\n]Which word?\n[\n\\exec %s sizes.mnu\n' "$program"
    printf '~Sizes page two\n:The second page\n?Only here\n\\exec %s sizes.mnu\n!\n' "$program"
  } > "$1/sizes.mnu"
  printf '99\n01\n00\n02\n' > "$1/kestro.mcf"
  printf 'The sizes menu is resting\r\nsecond line\r\nthird line\r\n' > "$1/kestro.bmf"
  mkdir -p "$1/c/apps"
}

# The pane under test at the size given, and the 80 x 25 one beside it.
start() {  # start COLUMNS ROWS
  mkdir "$work/ref"
  write_menu "$work"
  write_menu "$work/ref"
  pane_columns=$1 pane_rows=$2 start_session "env KESTRO_DRIVES=C=$work/c $program sizes.mnu"
  tm new-session -d -s ref -x 80 -y 25 \
    "cd '$work/ref' && env KESTRO_DRIVES=C=$work/ref/c $program sizes.mnu; sleep 600"
  both_show "Sizes page one"
}
both() { tm send-keys -t ref "$@"; tm send-keys -t e2e "$@"; }
# A pane's rows, the clock's time masked (the two panes may be a second apart).
rows_of() { tm capture-pane -p -t "$1" | sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/hh:mm:ss/g'; }
shows() { rows_of "$1" | grep -F -- "$2" > /dev/null; }  # all read: grep -q would cut the pipe
both_show() {  # both_show TEXT
  wait_for "the 80 x 25 pane shows no \"$1\"" shows ref "$1"
  wait_for "no \"$1\" on the screen" shows e2e "$1"
}
shows_no() { ! shows "$1" "$2"; }
both_gone() {  # both_gone TEXT: a dialog has closed and the menu is back
  wait_for "the 80 x 25 pane still shows \"$1\"" shows_no ref "$1"
  wait_for "\"$1\" still on the screen" shows_no e2e "$1"
  both_show "Sizes page one"
  # The menu may read its file again, or start again, and drop a key typed meanwhile.
  sleep 0.3
}
# At 80 x 24 the pane holds every row of the 80 x 25 screen that differs from the row above it,
# in order: the same rows once runs of equal rows are taken as one.
same_distinct_rows() { diff <(rows_of ref | uniq) <(rows_of e2e | uniq) > /dev/null; }
# In a larger window the 80 x 25 screen stands whole, centred, with blanks around it.
centred_rows() {  # centred_rows COLUMNS ROWS: the pane as it should read
  local top=$(( ($2 - 25) / 2 )) left=$(( ($1 - 80) / 2 )) pad row
  pad=$(printf '%*s' "$left" '')
  for (( row = 0; row < top; ++row )); do echo; done
  rows_of ref | while IFS= read -r row; do
    if [ -n "$row" ]; then echo "$pad$row"; else echo; fi
  done
  for (( row = top + 25; row < $2; ++row )); do echo; done
}
same_centred() { diff <(centred_rows "$1" "$2") <(rows_of e2e) > /dev/null; }
expect_mapped() {  # expect_mapped STEP: the pane shows the 80 x 25 screen as its size asks
  local size columns rows
  size=$(pane '#{window_width} #{window_height}')
  read -r columns rows <<< "$size"
  for _ in $(seq 100); do
    if [ "$rows" = 24 ]; then same_distinct_rows && return 0; else same_centred "$columns" "$rows" && return 0; fi
    sleep 0.1
  done
  echo "--- the 80 x 25 pane:"; rows_of ref
  fail "$1: the $columns x $rows pane does not show the 80 x 25 screen"
}
# A dialog or screen opened by the keys, checked, and closed by the last argument.
check_screen() {  # check_screen STEP TEXT KEYS_TO_CLOSE KEYS...
  local step=$1 text=$2 close=$3; shift 3
  both "$@"
  both_show "$text"
  expect_mapped "$step"
  both $close
  both_gone "$text"
  expect_mapped "$step closed"
}
ran_times() { test "$(grep -c ran "$work/ran.txt" 2>/dev/null)" = "$1"; }
expect_ran() {  # expect_ran TIMES: the first choice has run that often and the menu is back
  wait_for "the first choice did not run $1 times" ran_times "$1"
  expect_text "Sizes page one"
  wait_for "the menu did not come back on the alternate screen" alternate_screen_on
}
click() {  # click BUTTON COLUMN ROW: a press and a release as the terminal reports them
  raw $'\e'"[<$1;$2;$3M"
  raw $'\e'"[<$1;$2;$3m"
}

case $scenario in
  screens_kestro|screens_kestro2)
    start 80 24
    expect_mapped "the menu"
    check_screen "F1" "Ctrl-E ... Erase the menu" Down F1
    both M-i
    both_show "Kestro is a full-screen menu shell"
    expect_mapped "information, first page"
    both x
    both_show "Kestro is free software under the MIT licence"
    expect_mapped "information, second page"
    both x
    both_show "Sizes page one"
    both C-e
    both_show "Press almost any key to return to the menu"
    both_show "The sizes menu is resting"
    expect_mapped "blackout"
    both x
    both_show "Sizes page one"
    expect_mapped "the menu after the blackout"
    check_screen "the message editor" "Enter the blackout message" "Enter Enter Enter" M-m
    check_screen "the minutes editor" "Change the blackout time" Escape M-b
    ;;
  editors_kestro|editors_kestro2)
    start 80 24
    check_screen "Alt-D" "DELETE a Menu Option" n M-d
    check_screen "Alt-P" "ADD a page to the menu" Escape M-p
    both M-a
    both_show "Enter the name of the new menu option"
    expect_mapped "Alt-A"
    both -l "Nowhere"
    both Enter
    both_show "Enter the name of the executable file"
    both -l "nosuch"
    both Enter
    both_show "Enter the name of the batch file"
    both -l "menu.bat"
    both Enter
    both_show "Unable to locate"
    expect_mapped "the add-a-choice walk"
    both Escape
    both_gone "Unable to locate"
    check_screen "a pick list of nine" "item nine" Escape b
    check_screen "a field" "Which word?" Enter c
    keys a
    expect_ran 1
    expect_mapped "the menu after a choice ran"
    ;;
  centred_kestro|centred_kestro2)
    for size in "120 40" "200 60"; do
      read -r columns rows <<< "$size"
      start "$columns" "$rows"
      expect_mapped "the menu at $columns x $rows"
      top=$(( (rows - 25) / 2 )) left=$(( (columns - 80) / 2 ))
      # Beside the screen a click is on nothing; on it the left button runs the choice.
      click 0 1 1
      click 0 "$(( left + 81 ))" "$(( top + 10 ))"
      click 2 "$(( left + 40 ))" "$(( top + 26 ))"
      expect_no_text "Sizes page two"
      [ -e "$work/ran.txt" ] && fail "a click beside the screen ran the choice"
      click 0 "$(( left + 40 ))" "$(( top + 10 ))"
      expect_ran 1
      expect_mapped "the menu back at $columns x $rows"
      click 2 "$(( left + 1 ))" "$(( top + 25 ))"
      expect_text "Only here"
      tm send-keys -t ref PgDn
      expect_mapped "the second page at $columns x $rows"
      stop_server
      rm -rf "$work/ref" "$work/ran.txt"
    done
    ;;
  resize_kestro|resize_kestro2)
    start 80 25
    for inside in "" "the Alt-D box"; do
      if [ -n "$inside" ]; then
        both M-d
        both_show "DELETE a Menu Option"
      fi
      for size in "80 24" "80 25" "200 60" "60 20" "80 24"; do
        read -r columns rows <<< "$size"
        resize_pane "$columns" "$rows"
        if [ "$columns" = 60 ]; then
          expect_text "Please enlarge the window to 80 x 24"
          # A key typed now would act on a screen nobody sees: it is dropped.
          keys n
          sleep 0.3
        else
          expect_mapped "${inside:-the menu} at $columns x $rows"
        fi
      done
      resize_pane 80 25
      expect_mapped "${inside:-the menu} at 80 x 25"
    done
    both n
    both_show "Sizes page one"
    expect_mapped "the menu after the box"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
