#!/usr/bin/env bash
# End-to-end scenarios of --render: the screens it writes are those the program shows in a tmux
# pane of 80 x 25 (the menu's pages, help, the information pages, the blackout screen), the
# clock aside; and with no terminal at all it writes its picture and nothing else.
# Usage: render_scenarios.sh SCENARIO PROGRAM_DIR EXAMPLES_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) examples=$(cd "$3" && pwd) here=$(cd "$4" && pwd)
source "$here/harness.sh"
cp "$examples/demo.mnu" "$examples/kestro.bmf" "$work/"

# The date and time of the menu's clock and of the blackout screen's, which differ between the
# running program and the frozen one.
without_clock() {
  sed -E -e 's/[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}/CLOCK/' \
    -e 's/^ *[A-Z][a-z]+day [A-Z][a-z]+ [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} *$/CLOCK/'
}
# The pane, without its clock, is the screen --render draws with the arguments given.
expect_rendered() {  # expect_rendered ARGUMENTS...
  local want
  want=$(cd "$work" && "$program" --render "$@" 2>/dev/null | without_clock)
  for _ in $(seq 50); do
    [ "$(capture | without_clock)" = "$want" ] && return 0
    sleep 0.1
  done
  diff <(echo "$want") <(echo "$(capture | without_clock)")
  fail "the pane is not what --render $* draws"
}

case $scenario in
  screens_kestro|screens_kestro2)
    program=${scenario#screens_}
    start_session "env LANG=C.UTF-8 $program demo.mnu"
    expect_text "Page 1 of 4"
    expect_rendered demo.mnu
    keys PageDown
    expect_text "Page 2 of 4"
    expect_rendered --page 2 demo.mnu
    keys Home
    expect_text "Page 1 of 4"
    keys F1
    expect_text "This screen"
    expect_rendered help demo.mnu
    keys Enter
    expect_text "Page 1 of 4"
    ;;
  information_and_blackout_kestro|information_and_blackout_kestro2)
    program=${scenario#information_and_blackout_}
    start_session "env LANG=C.UTF-8 $program demo.mnu"
    expect_text "Page 1 of 4"
    keys M-i
    expect_text "Kestro is a full-screen"
    expect_rendered info --page 1 demo.mnu
    keys Enter
    expect_text "LICENSE"
    expect_rendered info --page 2 demo.mnu
    keys Enter
    expect_text "Page 1 of 4"
    keys C-e
    expect_text "Press almost any key"
    expect_rendered blackout demo.mnu
    keys Enter
    expect_text "Page 1 of 4"
    ;;
  without_terminal)
    program=kestro
    before=$(cd "$work" && ls -A)
    (cd "$work" && setsid env -u TERM kestro --render --page all demo.mnu </dev/null 2>err |
      cat >out; echo "${PIPESTATUS[0]}" >code)
    [ "$(cat "$work/code")" = 0 ] || fail "exit code $(cat "$work/code"), not 0"
    [ "$(wc -l <"$work/out")" = 100 ] || fail "not four pages of 25 lines: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "the demo's check says: $(cat "$work/err")"
    rm "$work/out" "$work/err" "$work/code"
    [ "$(cd "$work" && ls -A)" = "$before" ] || fail "files written: $(cd "$work" && ls -A)"
    (cd "$work" && setsid env -u TERM kestro2 --render missing.mnu </dev/null 2>err |
      cat >out; echo "${PIPESTATUS[0]}" >code)
    [ "$(cat "$work/code")" = 2 ] || fail "exit code $(cat "$work/code"), not 2"
    [ "$(cat "$work/err")" = "kestro2: cannot read missing.mnu: No such file or directory" ] || fail "$(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$(cat "$work/out")"
    echo "1 passed, 0 failed: $scenario"
    exit 0
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
keys Escape
expect_clean_exit 0
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
