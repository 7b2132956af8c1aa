#!/usr/bin/env bash
# End-to-end scenarios of menus written for DOS: names in any letter case, batch lines that start
# the menu again or name a batch file without exec, the first second served at once, a schedule
# started once, a page line without choices, a program file replaced while the menu runs.
# Usage: dos_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

colours='1F
'
# A page whose choice writes NAME.txt and starts the menu MENU again as a DOS menu does.
page() {  # page TITLE NAME MENU
  printf '~%s\n:Write %s\n\\echo %s >> %s.txt\n\\kestro %s\n' "$1" "$2" "$2" "$2" "$3"
}
session_processes() { ps -t "$(pane '#{pane_tty}' | sed 's|^/dev/||')" -o pid= | wc -l; }
lines_in() { [ -f "$work/$1" ] && wc -l < "$work/$1" || echo 0; }
has_lines() { [ "$(lines_in "$1")" -eq "$2" ]; }
expect_back() { expect_text "$1"; wait_for "the menu is not back" alternate_screen_on; }

case $scenario in
  names_in_capitals)
    mkdir -p "$work/Menus"
    { printf '%s' "$colours"; page "Main page" main main.mnu; printf ':Second\n>SECOND.MNU\n!\n'; } > "$work/Main.mnu"
    { printf '%s' "$colours"; page "Second page" second second.mnu; printf '!\n'; } > "$work/Second.Mnu"
    start_session "env LANG=C.UTF-8 kestro Main.mnu"
    expect_text "Main page"
    keys b
    expect_text "Second page"
    keys Escape
    expect_clean_exit 0
    { printf '%s' "$colours"; page "Kiosk page" kiosk Menus/Kiosk.mnu; printf '!\n'; } > "$work/Menus/Kiosk.mnu"
    { printf '%s' "$colours"; page "Lower page" lower lower.mnu; printf '!\n'; } > "$work/lower.mnu"
    rm -f "$work/exit.code"; stop_server
    start_session "env LANG=C.UTF-8 kestro2 Menus/Kiosk.mnu"
    expect_text "Kiosk page"
    keys Escape
    expect_clean_exit 0
    rm -f "$work/exit.code"; stop_server
    start_session "env LANG=C.UTF-8 kestro LOWER.MNU"
    expect_text "Lower page"
    keys Escape
    expect_clean_exit 0
    ;;
  cycles_without_exec)
    { printf '%s' "$colours"; page "Run page" run run.mnu
      printf ':Through a batch file\n\\echo bat >> bat.txt\n\\menu.bat\n!\n'; } > "$work/run.mnu"
    printf 'kestro run.mnu\n' > "$work/menu.bat"
    start_session "env LANG=C.UTF-8 kestro run.mnu"
    expect_text "Run page"
    before=$(session_processes)
    same_processes() {
      [ "$(session_processes)" -eq "$before" ] || fail "$before processes before, $(session_processes) after $1"
    }
    for cycle in $(seq 50); do
      keys a
      wait_for "cycle $cycle did not run" has_lines run.txt "$cycle"
      expect_back "Run page"
      same_processes "cycle $cycle"
      keys b
      wait_for "cycle $cycle of the batch file did not run" has_lines bat.txt "$cycle"
      expect_back "Run page"
      same_processes "cycle $cycle of the batch file"
    done
    ;;
  batch_file_hands_over)
    { printf '%s' "$colours"; printf '~Run page\n:Hand over\n\\echo first > first.txt\n'
      printf '\\OTHER.BAT word\n\\echo never > never.txt\n!\n'; } > "$work/run.mnu"
    printf 'echo off\necho "$1" > other.txt\nkestro run.mnu\n' > "$work/other.bat"
    start_session "env LANG=C.UTF-8 kestro run.mnu"
    expect_text "Run page"
    keys a
    wait_for "other.bat did not run" test -f "$work/other.txt"
    expect_back "Run page"
    [ "$(cat "$work/other.txt")" = word ] || fail "other.bat got \"$(cat "$work/other.txt")\""
    [ -e "$work/never.txt" ] && fail "the line after the batch file ran"
    [ -e "$work/first.txt" ] || fail "the line before the batch file did not run"
    ;;
  program_replaced_while_running)
    # A package upgrade replaces the program file while a kiosk's menu runs: the hand-over to a
    # batch file starts the new one.
    mkdir -p "$work/bin"
    cp "$programs/kestro" "$work/bin/kestro"
    { printf '%s' "$colours"; printf '~Run page\n:Hand over\n\\OTHER.BAT word\n!\n'; } > "$work/run.mnu"
    printf 'echo "$1" > other.txt\nkestro run.mnu\n' > "$work/other.bat"
    start_session "env LANG=C.UTF-8 PATH='$work/bin':\"\$PATH\" kestro run.mnu"
    expect_text "Run page"
    cp "$programs/kestro" "$work/bin/kestro.new" && mv -f "$work/bin/kestro.new" "$work/bin/kestro"
    keys a
    wait_for "other.bat did not run" test -f "$work/other.txt"
    expect_back "Run page"
    ;;
  clock_with_the_first_frame)
    { printf '%s' "$colours"; page "Clock page" clock clock.mnu; printf '!\n'; } > "$work/clock.mnu"
    start_session "env LANG=C.UTF-8 kestro clock.mnu"
    seen=
    for _ in $(seq 500); do
      screen=$(capture 2>/dev/null)
      if grep -qF "Clock page" <<< "$screen"; then
        seen=1
        sed -n 19p <<< "$screen" |
          grep -qE '[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9 ][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}' ||
          fail "the first frame has no clock on row 19"
        break
      fi
      sleep 0.01
    done
    [ -n "$seen" ] || fail "the menu never came up"
    ;;
  schedule_once)
    for attempt in 1 2 3; do
      due=$(( $(date +%s) + 2 ))
      { printf '%s' "$colours"; printf '~Schedule page\n:Due\n@7 %s\n\\echo ran >> runs.txt\n\\kestro sched.mnu\n!\n' \
          "$(date -d "@$due" +%H:%M:%S)"; } > "$work/sched.mnu"
      start_session "env LANG=C.UTF-8 kestro sched.mnu"
      expect_text "Schedule page"
      [ "$(date +%s)" -lt "$due" ] && break
      [ "$attempt" = 3 ] && fail "the menu never came up before its scheduled second"
      stop_server
      rm -f "$work/runs.txt"
    done
    wait_for "the scheduled choice did not run" has_lines runs.txt 1
    sleep 2.5
    [ "$(lines_in runs.txt)" -eq 1 ] || fail "the scheduled choice ran $(lines_in runs.txt) times"
    ;;
  page_without_choices)
    { printf '%s' "$colours"; printf '~Empty\n~A\n:Exit\n\\echo A1 > out.txt\n\\kestro empty.mnu\n'
      printf '~B\n:Exit\n\\echo B1 > out.txt\n\\kestro empty.mnu\n!\n'; } > "$work/empty.mnu"
    start_session "env LANG=C.UTF-8 kestro empty.mnu"
    expect_text "Page 1 of 2"
    keys PageDown
    expect_text "Page 2 of 2"
    keys Enter
    wait_for "the choice did not run" test -f "$work/out.txt"
    [ "$(cat "$work/out.txt")" = B1 ] || fail "page B's choice ran $(cat "$work/out.txt")"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
