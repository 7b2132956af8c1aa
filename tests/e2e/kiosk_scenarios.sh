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
  keys -l "kestro ${1:-kiosk.mnu}"
  keys Enter
  expect_menu
}
expect_menu() {
  expect_text "Page 1 of 1"
  wait_for "the menu is not on the alternate screen" alternate_screen_on
}
# A closed menu of its own in the work folder: the colours of kiosk.mnu (slot 11 at 00), then
# a page whose choices are the lines given, one choice a line, each choice's lines split at "|".
write_menu() {
  head -n 12 "$here/menus/kiosk.mnu" > "$work/m.mnu"
  echo "~Kiosk" >> "$work/m.mnu"
  local n=0 choice
  for choice in "$@"; do
    n=$((n + 1))
    printf ':Choice %s\n%s\n' "$n" "$(printf '%s' "$choice" | tr '|' '\n')" >> "$work/m.mnu"
  done
  echo "!" >> "$work/m.mnu"
}
# A hostile answer typed into the first choice's field: the menu comes back, refused or not,
# and no shell opens.
answer_goes_back() {
  keys a
  expect_text "File?"
  keys -l "$1"
  keys Enter
  if wait_for_refusal; then keys Enter; fi
  expect_menu
  expect_no_prompt
}
wait_for_refusal() {
  local i
  for i in $(seq 40); do
    capture | grep -qF "An answer cannot go safely into a command line" && return 0
    capture | grep -qF "Page 1 of 1" && return 1
    sleep 0.25
  done
  return 1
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
  ctrl_c_skips_the_rest|ctrl_backslash_skips_the_rest)
    write_menu '\echo working; sleep 30|\touch ACTED|\exec kestro m.mnu'
    start_at_prompt m.mnu
    keys a
    expect_text "working"
    sleep 0.5
    if [ "$scenario" = ctrl_c_skips_the_rest ]; then keys C-c; else keys 'C-\'; fi
    expect_menu
    expect_no_prompt
    [ -e "$work/ACTED" ] && fail "the step after the interrupted one ran"
    ;;
  command_text_in_a_variable|option_cluster|shell_flags_behind_runuser|command_word_of_sg)
    case $scenario in
      command_text_in_a_variable) write_menu ']File?|[|\cmd="cat -- %1"|\sh -c "$cmd"|\exec kestro m.mnu' ;;
      option_cluster) write_menu "]File?|[|\\script -qec 'cat -- %1' /dev/null|\\exec kestro m.mnu" ;;
      shell_flags_behind_runuser)
        write_menu "]File?|[|\\runuser -u $(id -un) -- bash --noprofile -lc 'cat -- %1'|\\exec kestro m.mnu" ;;
      command_word_of_sg) write_menu "]File?|[|\\sg $(id -gn) 'cat -- %1'|\\exec kestro m.mnu" ;;
    esac
    start_at_prompt m.mnu
    answer_goes_back 'x; sh'
    answer_goes_back "x'; sh; '"
    ;;
  ctrl_z_in_more|ctrl_z_in_less|ctrl_z_in_top|ctrl_z_in_vi|ctrl_z_in_man)
    # Each program sets Ctrl-Z back to stopping itself; its way out, and what shows it runs.
    case $scenario in
      ctrl_z_in_more) program='more long.txt' shows=More quit=q ;;
      ctrl_z_in_less) program='less long.txt' shows=long.txt quit=q ;;
      ctrl_z_in_top) program=top shows=Tasks: quit=q ;;
      ctrl_z_in_vi) program='vi long.txt' shows=long.txt quit=':q!' ;;
      ctrl_z_in_man)
        man -w ls >/dev/null 2>&1 || { echo "no manual pages here"; exit 77; }
        program='man ls' shows=NAME quit=q ;;
    esac
    seq 1 2000 > "$work/long.txt"
    write_menu "\\$program|\\exec kestro m.mnu"
    start_at_prompt m.mnu
    keys a
    expect_text "$shows"
    stty -a -F "$(pane '#{pane_tty}')" | grep -q 'susp = <undef>' || fail "the suspend key is on"
    keys C-z
    sleep 1
    # The program still runs and takes its keys: its way out ends it and the menu comes back.
    keys -l "$quit"
    [ "$scenario" = ctrl_z_in_vi ] && keys Enter
    expect_menu
    expect_no_prompt
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
