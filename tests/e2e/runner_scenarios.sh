#!/usr/bin/env bash
# One end-to-end scenario of running a choice: the menu hands over to the shell, kt.bat runs and
# starts the menu again, in a tmux pane of 80 x 25, with the small menus under menus/.
# Usage: runner_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

start() {  # start MENU_FILE TEXT_OF_ITS_FIRST_PAGE
  cp "$here/menus/$1" "$work/"
  start_session "env LANG=C.UTF-8 kestro $1"
  expect_text "$2"
}

# Processes whose terminal is the pane's: the shell of the pane and whatever it runs.
session_processes() { ps -t "$(pane '#{pane_tty}' | sed 's|^/dev/||')" -o pid= | wc -l; }
lines_in() { [ -f "$work/$1" ] && wc -l < "$work/$1" || echo 0; }
has_lines() { [ "$(lines_in "$1")" -eq "$2" ]; }
# The menu is back from a run: its first page is drawn again on the alternate screen.
expect_menu_back() {
  expect_text "$1"
  wait_for "the menu did not come back on the alternate screen" alternate_screen_on
}
expect_file() {  # expect_file NAME CONTENT
  wait_for "no $1 written" test -f "$work/$1"
  wait_for "$1 does not hold \"$2\"" file_holds "$work/$1" "$2"
}

case $scenario in
  run_and_return)
    start runner.mnu "Runner page one"
    keys PgDn
    expect_text "Page 2 of 2"
    keys a
    expect_file two.txt two
    expect_menu_back "Runner page one"
    expect_text "Page 1 of 2"
    cmp -s "$work/kt.bat" <(printf 'echo two > two.txt\nexec kestro runner.mnu\n') ||
      fail "kt.bat holds: $(cat -A "$work/kt.bat")"
    # It holds what was typed: its user's alone, whatever the umask.
    [ "$(stat -c %a "$work/kt.bat")" = 600 ] || fail "kt.bat has mode $(stat -c %a "$work/kt.bat")"
    ;;
  answer_is_one_argument)
    start runner.mnu "Runner page one"
    keys b
    expect_text "Type a file name"
    # Typed all at once, as a paste or a fast typist over a slow line delivers it.
    keys -l 'x; touch injected'
    expect_text "x; touch injected"
    keys Enter
    expect_file args.txt "x; touch injected"
    expect_menu_back "Runner page one"
    [ -e "$work/injected" ] && fail "the answer ran as a command"
    ;;
  password)
    start runner.mnu "Runner page one"
    keys c
    expect_text "Password:"
    # An answer that only ends with the password is refused as well.
    keys -l xsecret
    sleep 0.3
    [ "$(capture | tr -d ' \n')" = "Password:" ] || fail "the screen shows more than \"Password:\""
    keys Enter
    expect_menu_back "Runner page one"
    expect_text "Page 1 of 2"
    [ -e "$work/opened.txt" ] && fail "the choice ran after a wrong password"
    [ -s "$work/kt.bat" ] && fail "kt.bat written after a wrong password: $(cat "$work/kt.bat")"
    keys c
    expect_text "Password:"
    keys -l secret
    keys Enter
    expect_file opened.txt opened
    expect_menu_back "Runner page one"
    ;;
  schedule)
    # The time goes into the menu file just before the program starts; a start so slow that the
    # menu comes up after that second is tried again with a new time.
    for attempt in 1 2 3; do
      due=$(( $(date +%s) + 2 ))
      sed "s/HH:MM:SS/$(date -d "@$due" +%H:%M:%S)/" "$here/menus/schedule.mnu" > "$work/schedule.mnu"
      start_session "env LANG=C.UTF-8 kestro schedule.mnu"
      expect_text "Schedule page"
      [ "$(date +%s)" -lt "$due" ] && break
      [ "$attempt" = 3 ] && fail "the menu never came up before its scheduled second"
      stop_server
      rm -f "$work"/exit.code "$work"/scheduled.txt
    done
    expect_file scheduled.txt started
    # The choice sleeps past its second before the menu comes back, so it runs once.
    expect_menu_back "Schedule page"
    [ "$(cat "$work/scheduled.txt")" = started ] || fail "scheduled.txt holds: $(cat "$work/scheduled.txt")"
    ;;
  cycles)
    start runner.mnu "Runner page one"
    before=$(session_processes)
    for cycle in $(seq 20); do
      keys d
      wait_for "cycle $cycle did not run" has_lines cycles.txt "$cycle"
      expect_menu_back "Runner page one"
    done
    after=$(session_processes)
    [ "$after" -eq "$before" ] || fail "$before processes in the session before 20 runs, $after after"
    ;;
  cut_short)
    start cut_short.mnu "Cut short"
    keys a
    expect_text "Which file?"
    keys -l notes.txt
    keys Enter
    expect_text "Which drive?"
    expect_text "B:"
    keys Down
    keys Enter
    # The file ends inside the block, and with it the body: nothing to run, the program ends.
    expect_clean_exit 0
    [ -f "$work/kt.bat" ] && [ ! -s "$work/kt.bat" ] || fail "kt.bat is missing or not empty"
    ;;
  missing_chain)
    start runner.mnu "Runner page one"
    keys e
    expect_clean_exit 1
    expect_text "Kestro: Unable to Read nosuch.mnu"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
