#!/usr/bin/env bash
# End-to-end scenarios of the hand-over's speed-ups: what the menu learnt of the terminal goes to
# the menu kt.bat starts again, and keys typed while a choice starts reach neither the batch nor
# the shell that started the menu.
# Usage: speed_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

expect_menu() {
  expect_text "Speed page"
  wait_for "the menu is not on the alternate screen" alternate_screen_on
}
lines_in() { [ -f "$work/$1" ] && wc -l < "$work/$1" || echo 0; }
has_lines() { [ "$(lines_in "$1")" -eq "$2" ]; }

case $scenario in
  facts_handed_on)
    cp "$here/menus/speed.mnu" "$work/"
    start_session "env LANG=C.UTF-8 kestro speed.mnu"
    expect_menu
    # The batch of each run carries the facts, naming the pane's terminal, session and TERM; the
    # menu it started, which took them instead of asking, hands the same on.
    for run in 1 2; do
      keys a
      wait_for "run $run wrote no facts" has_lines facts.txt "$run"
      expect_menu
    done
    session=$(pane '#{pane_pid}')
    grep -qxE "kitty=[01] sync=[01] tty=[0-9]+ session=$session term=tmux-256color" <(head -1 "$work/facts.txt") ||
      fail "facts.txt holds: $(cat "$work/facts.txt")"
    [ "$(sed -n 1p "$work/facts.txt")" = "$(sed -n 2p "$work/facts.txt")" ] ||
      fail "the second run handed on other facts: $(cat "$work/facts.txt")"
    ;;
  keys_during_hand_over)
    # A kiosk started from an interactive shell's prompt.
    cp "$here/menus/speed.mnu" "$work/"
    echo "set -g default-terminal tmux-256color" > "$work/tmux.conf"
    tm -f "$work/tmux.conf" new-session -d -s e2e -x 80 -y 25 \
      "cd '$work' && env PS1='PROMPT> ' LANG=C.UTF-8 $sanitizer_logs bash --norc --noprofile -i"
    expect_text "PROMPT>"
    keys -l "kestro speed.mnu"
    keys Enter
    expect_menu
    # The choice and keys right after it, as a hurried user types them.
    keys b x y Enter z
    wait_for "the choice did not run" test -f "$work/left.txt"
    expect_menu
    [ -s "$work/left.txt" ] && fail "the batch read what was typed: $(cat -A "$work/left.txt")"
    sleep 0.5
    [ "$(pane '#{pane_current_command}')" = kestro ] ||
      fail "the pane runs $(pane '#{pane_current_command}'), not the menu"
    capture | grep -qF "PROMPT>" && fail "the shell's prompt shows"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
