#!/usr/bin/env bash
# End-to-end scenarios of a closed menu that stays closed when the next menu file sets no colours,
# and of kestro --check following where each choice leads, for both programs.
# Usage: check_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR EXAMPLES_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd) examples=$(cd "$4" && pwd)
source "$here/harness.sh"

# Eleven colour lines, the last the Esc switch.
colours() { printf '17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n70\n%s\n' "$1"; }
# a.mnu (Esc switched as given) chains to b.mnu, which has no colour line.
chain_menus() {
  { colours "$1"; printf '~First menu\n:To the second\n>b.mnu\n!\n'; } > "$work/a.mnu"
  printf '~Second menu\n:Back\n>a.mnu\n!\n' > "$work/b.mnu"
}
expect_menu() {
  expect_text "$1"
  wait_for "the menu is not on the alternate screen" alternate_screen_on
}
# Esc on the menu, then time for the program to end if it is going to.
press_esc() {
  keys Escape
  sleep 2.5
}
program_runs() { [ ! -s "$work/exit.code" ]; }
choice_deleted() { ! grep -q '^:Only choice' "$work/a.mnu"; }

# kestro --check on the files given, in $work: its standard output, error and exit code.
check() {  # check PROGRAM FILE...
  (cd "$work" && "$@" >out 2>err; echo $? >code)
}
expect_check() {  # expect_check CODE OUTPUT
  [ "$(cat "$work/code")" = "$1" ] || fail "exit code $(cat "$work/code"), not $1"
  [ "$(cat "$work/out")" = "$2" ] || fail "standard output: $(cat "$work/out")"
  [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
}

case $scenario in
  closed_chain_stays_closed|closed_chain_stays_closed_kestro2)
    program=kestro
    [ "$scenario" = closed_chain_stays_closed_kestro2 ] && program=kestro2
    chain_menus 00
    start_session "env LANG=C.UTF-8 $program a.mnu"
    expect_menu "First menu"
    press_esc
    program_runs || fail "Esc ended the closed menu"
    keys Enter
    expect_menu "Second menu"
    press_esc
    program_runs || fail "Esc ended the menu the closed one chained to"
    expect_text "Second menu"
    keys Enter
    expect_menu "First menu"
    press_esc
    program_runs || fail "Esc ended the closed menu after the way back"
    ;;
  closed_after_deleting_its_only_choice|closed_after_deleting_its_only_choice_kestro2)
    # The file then holds no page, and keeps its own colour lines: Esc still does nothing.
    program=kestro
    [ "$scenario" = closed_after_deleting_its_only_choice_kestro2 ] && program=kestro2
    { colours 00; printf '~Only page\n:Only choice\n\\echo only\n!\n'; } > "$work/a.mnu"
    start_session "env LANG=C.UTF-8 $program a.mnu"
    expect_menu "Only page"
    keys M-d
    expect_text "Only choice"
    keys y
    wait_for "the choice was not deleted: $(cat "$work/a.mnu")" choice_deleted
    expect_text "This menu file holds no menu page"
    head -11 "$work/a.mnu" | tail -1 | grep -qx 00 || fail "the Esc switch is gone: $(cat "$work/a.mnu")"
    press_esc
    program_runs || fail "Esc ended the closed menu once its only choice was deleted"
    ;;
  open_chain_still_leaves)
    chain_menus 01
    start_session "env LANG=C.UTF-8 kestro a.mnu"
    expect_menu "First menu"
    keys Enter
    expect_menu "Second menu"
    keys Escape
    expect_clean_exit 0
    ;;
  check_follows_choices)
    { colours 01; printf '~Main\n:Chain\n>Gone.mnu\n:Start\n\\exec kestro missing.mnu\n'
      printf ':Hand over\n\\sh next.bat\n:Ask\n]Which?\n[\n\\echo %%1 | sh\n\\clear\n]Again?\n[\n'
      printf '\\exit\n'; } > "$work/m.mnu"
    expected="m.mnu:14: error: chain line names Gone.mnu, which cannot be read: the session ends there
m.mnu:16: error: last batch line starts the menu with missing.mnu, which cannot be read: the session ends there
m.mnu:18: error: last batch line hands over to next.bat, which is not there: the menu does not come back
m.mnu:22: warning: %1 takes only a plain answer here (letters, digits and . _ - / + , @ :): any other stops the choice
m.mnu:24: warning: prompt line after a batch line: it is asked before any batch line runs
m.mnu:26: warning: no end line \"!\" after the last page: Alt-P cannot add a page after it"
    for program in kestro kestro2; do
      check "$program" --check m.mnu
      expect_check 1 "$expected"
    done
    ;;
  check_passes_the_demo)
    cp "$examples/demo.mnu" "$examples/kestro.mcf" "$examples/kestro.bmf" "$work/"
    chmod 644 "$work/demo.mnu"
    for program in kestro kestro2; do
      check "$program" --check demo.mnu
      expect_check 0 ""
    done
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
