#!/usr/bin/env bash
# End-to-end scenarios of a kiosk: a menu whose Esc is switched off, started from an interactive
# shell's prompt, must never give that prompt back, whatever the user types into a field or
# presses while a choice runs.
# Usage: kiosk_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

# An interactive shell in the pane, at whose prompt the menu is started as a user would.
start_at_prompt() {
  cp "$here/menus/kiosk.mnu" "$work/"
  printf 'the staff handbook\nsecond line\n' > "$work/handbook.txt"
  echo "set -g default-terminal tmux-256color" > "$work/tmux.conf"
  tm -f "$work/tmux.conf" new-session -d -s e2e -x 80 -y 25 \
    "cd '$work' && env PS1='PROMPT> ' LANG=C.UTF-8 $sanitizer_logs bash --norc --noprofile -i"
  expect_text "PROMPT>"
  keys -l "kestro kiosk.mnu"
  keys Enter
  expect_menu
}
expect_menu() {
  expect_text "Page 1 of 1"
  wait_for "the menu is not on the alternate screen" alternate_screen_on
}
# The prompt of the shell that started the menu has not come back.
expect_no_prompt() {
  sleep 0.5
  [ "$(pane '#{pane_current_command}')" = kestro ] ||
    fail "the pane runs $(pane '#{pane_current_command}'), not the menu"
  capture | grep -qF "PROMPT>" && fail "the shell's prompt shows"
  return 0
}

case $scenario in
  answer_opens_no_shell)
    start_at_prompt
    keys a
    expect_text "Word to look for?"
    keys -l '; sh -i #'
    keys Enter
    expect_menu
    expect_no_prompt
    ;;
  ctrl_c|ctrl_backslash|ctrl_z)
    start_at_prompt
    keys b
    expect_text "working"
    sleep 0.5
    case $scenario in
      ctrl_c) keys C-c ;;
      ctrl_backslash) keys 'C-\' ;;
      ctrl_z) keys C-z ;;
    esac
    expect_menu
    expect_no_prompt
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
