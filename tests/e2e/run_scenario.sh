#!/usr/bin/env bash
# One end-to-end scenario: the demo menu in a tmux pane of 80 x 25, keys and mouse reports sent
# as a terminal sends them, the pane captured as text.
# Usage: run_scenario.sh SCENARIO PROGRAM_DIR EXAMPLES_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) examples=$(cd "$3" && pwd) here=$(cd "$4" && pwd)
source "$here/harness.sh"

# The pane's text with the clock, which moves, masked.
masked_screen() { capture | sed -E 's/[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}/CLOCK                   /'; }

start() {  # start PROGRAM [environment assignments...]
  local program=$1; shift
  cp -r "$examples"/. "$work"/
  start_session "env $* $program demo.mnu"
  expect_text "Welcome to the Kestro demo"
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
    expect_text "Runs date twice, waits for Enter"
    keys Down
    expect_text "Ends the menu; start it again with"
    keys Up
    expect_text "Runs date twice, waits for Enter"
    ;;
  page_down)
    start kestro LANG=C.UTF-8
    keys PgDn
    expect_text "Finding your way"
    expect_text "Page 2 of 4"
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
    expect_text "Runs date twice, waits for Enter"
    keys Down
    expect_text "Ends the menu; start it again with"
    raw $'\e[<0;20;10M'
    raw $'\e[<0;20;10m'
    expect_text "Goodbye from Kestro."
    ;;
  esc_restores)
    start kestro LANG=C.UTF-8
    keys Escape
    expect_clean_exit 0
    expect_no_text "Welcome to the Kestro demo"
    ;;
  locale_c)
    start kestro LANG=C LC_ALL=C
    # tmux reports cells drawn in the terminal's line-drawing set by their letters.
    capture | head -1 | grep -qE '^(lq+k|╔═+╗|\+[-=]+\+)$' || fail "the frame's top line is not a line"
    capture | LC_ALL=C grep -q $'\xe2' && fail "UTF-8 bytes in a non-UTF-8 locale"
    keys Down
    expect_text "Runs date twice, waits for Enter"
    ;;
  no_color)
    start kestro LANG=C.UTF-8 NO_COLOR=1
    capture -e | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;|48;)' &&
      fail "colours shown with NO_COLOR"
    keys Down
    expect_text "Runs date twice, waits for Enter"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
