#!/usr/bin/env bash
# One end-to-end scenario: the demo menu in a tmux pane of 80 x 25, keys and mouse reports sent
# as a terminal sends them, the pane captured as text.
# Usage: run_scenario.sh SCENARIO PROGRAM_DIR EXAMPLES_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) examples=$(cd "$3" && pwd) here=$(cd "$4" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="kestro_e2e_$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$examples"/. "$work"/
# The hand-off runs kt.bat, whose last line starts "kestro" again: find it on the PATH.
export PATH="$programs:$PATH"

fail() { echo "FAIL ($scenario): $*"; echo "--- pane:"; capture; exit 1; }
capture() { tmux -L "$socket" capture-pane -p -t e2e "$@"; }
# Waits until the pane shows the text (a fixed string), or fails after ten seconds.
expect_text() {
  for _ in $(seq 100); do
    capture | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no \"$1\" on the screen"
}
expect_no_text() {
  sleep 0.5
  capture | grep -qF -- "$1" && fail "\"$1\" still on the screen"
  return 0
}
keys() { tmux -L "$socket" send-keys -t e2e "$@"; }
# Bytes as the terminal would send them (mouse reports).
raw() { tmux -L "$socket" send-keys -t e2e -H $(printf '%s' "$1" | od -An -tx1); }
# The pane's text with the clock, which moves, masked.
masked_screen() { capture | sed -E 's/[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}/CLOCK                   /'; }

start() {  # start PROGRAM [environment assignments...]
  local program=$1; shift
  echo "set -g default-terminal tmux-256color" > "$work/tmux.conf"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s e2e -x 80 -y 25 \
    "cd '$work' && stty -g > stty.before && env $* $program demo.mnu; echo \"EXIT=\$?\" > exit.code; stty -g > stty.after; sleep 600"
  expect_text "Welcome to the Kestro demo"
}

wait_exit() {
  for _ in $(seq 100); do
    [ -s "$work/exit.code" ] && return 0
    sleep 0.1
  done
  fail "the program did not end"
}

case $scenario in
  first_screen)
    start kestro LANG=C.UTF-8
    for _ in $(seq 30); do masked_screen | grep -q CLOCK && break; sleep 0.1; done
    diff <(masked_screen) "$here/demo_screen.txt" || fail "the screen differs from demo_screen.txt"
    ;;
  kestro2_first_screen)
    start kestro2 LANG=C.UTF-8
    expect_text "--> About this demo"
    ;;
  arrows)
    start kestro LANG=C.UTF-8
    keys Down
    expect_text "Runs date and cal, waits for Enter"
    keys Down
    expect_text "Ends the menu; start it again with"
    keys Up
    expect_text "Runs date and cal, waits for Enter"
    ;;
  page_down)
    start kestro LANG=C.UTF-8
    keys PgDn
    expect_text "Finding your way"
    expect_text "Page 2 of 3"
    keys PgUp
    expect_text "Welcome to the Kestro demo"
    ;;
  label_key)
    start kestro LANG=C.UTF-8
    keys c
    expect_text "Goodbye from Kestro."
    wait_exit
    ;;
  alt_n)
    start kestro LANG=C.UTF-8
    before=$(capture | grep -F -- "--> About this demo")
    keys M-n
    for _ in $(seq 50); do [ "$(capture | grep -F -- "--> About this demo")" != "$before" ] && break; sleep 0.1; done
    after=$(capture | grep -F -- "--> About this demo")
    [ "$after" != "$before" ] || fail "Alt-N changed nothing"
    ;;
  mouse_right)
    start kestro LANG=C.UTF-8
    raw $'\e[<2;20;9M'
    raw $'\e[<2;20;9m'
    expect_text "Finding your way"
    ;;
  mouse_left)
    start kestro LANG=C.UTF-8
    keys Down
    expect_text "Runs date and cal, waits for Enter"
    keys Down
    expect_text "Ends the menu; start it again with"
    raw $'\e[<0;20;10M'
    raw $'\e[<0;20;10m'
    expect_text "Goodbye from Kestro."
    ;;
  esc_restores)
    start kestro LANG=C.UTF-8
    keys Escape
    wait_exit
    grep -q "EXIT=0" "$work/exit.code" || fail "exit code $(cat "$work/exit.code")"
    cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
    expect_no_text "Welcome to the Kestro demo"
    [ "$(tmux -L "$socket" display-message -p -t e2e '#{alternate_on}#{mouse_any_flag}#{cursor_flag}')" = "001" ] ||
      fail "alternate screen, mouse reporting or hidden cursor left behind"
    ;;
  locale_c)
    start kestro LANG=C LC_ALL=C
    # tmux reports cells drawn in the terminal's line-drawing set by their letters.
    capture | head -1 | grep -qE '^(lq+k|╔═+╗|\+[-=]+\+)$' || fail "the frame's top line is not a line"
    capture | LC_ALL=C grep -q $'\xe2' && fail "UTF-8 bytes in a non-UTF-8 locale"
    keys Down
    expect_text "Runs date and cal, waits for Enter"
    ;;
  no_color)
    start kestro LANG=C.UTF-8 NO_COLOR=1
    capture -e | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;|48;)' &&
      fail "colours shown with NO_COLOR"
    keys Down
    expect_text "Runs date and cal, waits for Enter"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
echo "1 passed, 0 failed: $scenario"
