#!/usr/bin/env bash
# One end-to-end scenario of text in UTF-8, in a tmux pane of 80 x 25 in the C.UTF-8 locale: a
# menu file in UTF-8 (menus/utf8.mnu) and its twin written on DOS, what the user types going on
# to the commands as the UTF-8 the terminal sent.
# Usage: utf8_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
# The pane, tmux and the shell's own substrings all count characters, not bytes.
export LC_ALL=C.UTF-8
source "$here/harness.sh"

start() {  # start MENU_FILE TEXT_OF_ITS_FIRST_PAGE
  start_session "env LANG=C.UTF-8 kestro $1"
  expect_text "$2"
}
# The text at a column (from 1) of a row of the pane: the cells the menu drew it in.
expect_cells() {  # expect_cells ROW COLUMN TEXT
  local line
  line=$(capture | sed -n "$1p")
  [ "${line:$(($2 - 1)):${#3}}" = "$3" ] || fail "row $1 holds \"$line\", not \"$3\" from column $2"
}
bytes_are() { test "$(od -An -tx1 "$1" | tr -d ' \n')" = "$2"; }  # bytes_are FILE HEX
expect_bytes() {  # expect_bytes FILE HEX
  wait_for "no $1 written" test -f "$work/$1"
  wait_for "$1 does not hold the bytes $2" bytes_are "$work/$1" "$2"
}

case $scenario in
  menu_cells)
    cp "$here/menus/utf8.mnu" "$work/"
    start utf8.mnu "Menü"
    expect_cells 5 38 "Menü"
    expect_cells 8 12 "[A] --> Café"
    expect_cells 9 12 "[B] --> Fermé"
    expect_cells 24 37 "Déjà vu"
    ;;
  dos_menu_cells)
    # The same titles in code page 437, as a DOS editor saved them, with CR LF line ends.
    printf '1F\r\n~Men\x81\r\n:Caf\x82\r\n?D\x82j\x85 vu\r\n\\exec kestro dos.mnu\r\n!\r\n' > "$work/dos.mnu"
    start dos.mnu "Menü"
    expect_cells 5 38 "Menü"
    expect_cells 8 12 "[A] --> Café"
    expect_cells 24 37 "Déjà vu"
    ;;
  accented_answer)
    cp "$here/menus/utf8.mnu" "$work/"
    start utf8.mnu "Menü"
    keys a
    expect_text "Votre nom ?"
    keys -l 'café'
    expect_text "-=*>café"
    keys Enter
    expect_bytes answer.txt "636166c3a9"
    expect_text "Menü"
    ;;
  accented_password)
    cp "$here/menus/utf8.mnu" "$work/"
    start utf8.mnu "Menü"
    keys b
    expect_text "Password:"
    keys -l 'cafè'
    keys Enter
    expect_text "[B] --> Fermé"
    [ -e "$work/opened.txt" ] && fail "a wrong accent opened the choice"
    keys b
    expect_text "Password:"
    keys -l 'café'
    keys Enter
    wait_for "café did not open the choice" test -f "$work/opened.txt"
    expect_text "Menü"
    ;;
  pick_item)
    cp "$here/menus/utf8.mnu" "$work/"
    start utf8.mnu "Menü"
    keys c
    expect_text "Zürich"
    # The screen has no cell for these two characters; the command gets them all the same.
    expect_cells 3 1 "??"
    keys Down
    keys Enter
    expect_bytes picked.txt "e697a5e69cac"
    expect_text "Menü"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
