#!/usr/bin/env bash
# One end-to-end scenario of the menu editors (Alt-D, Alt-P, Alt-A) on a real menu file in a tmux
# pane of 80 x 25, for the program the scenario's name ends in.
# Usage: editor_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

program=${scenario##*_}
menu_file=editors.mnu
before=$(cat "$here/menus/$menu_file")

start() {  # start [environment assignments...]
  cp "$here/menus/$menu_file" "$work/"
  printf '30\n01\n00\n02\n' > "$work/kestro.mcf"
  start_session "env LANG=C.UTF-8 $* $program $menu_file"
  expect_text "Editors page one"
}
# The menu file holds exactly the text given, now or within ten seconds.
menu_is() { [ "$(cat "$work/$menu_file")" = "$1" ]; }
expect_menu() {  # expect_menu TEXT MESSAGE
  for _ in $(seq 100); do
    menu_is "$1" && return 0
    sleep 0.1
  done
  fail "$2; the menu file holds: $(cat "$work/$menu_file")"
}
# The menu file as it was, with the text put in before the first line that starts with the prefix.
with_before() {  # with_before PREFIX TEXT
  local line placed=
  while IFS= read -r line; do
    if [ -z "$placed" ] && [[ $line == "$1"* ]]; then printf '%s\n' "$2"; placed=1; fi
    printf '%s\n' "$line"
  done < "$here/menus/$menu_file"
}
without() {  # the menu file as it was, without the lines given (fixed strings, one a line)
  grep -vxF -f <(printf '%s\n' "$@") "$here/menus/$menu_file"
}
# Nothing in the directory but what the scenario made: no temporary file of a rewrite.
expect_no_stray_files() {  # expect_no_stray_files ALLOWED_NAME...
  local name
  for name in $(ls -A "$work"); do
    case " $* $menu_file kestro.mcf tmux.socket tmux.conf stty.before exit.code c " in
      *" $name "*) ;;
      *) fail "left in the directory: $name" ;;
    esac
  done
}
# C: is a tree of its own: a program to add, the menu programs and the batch file that starts the
# menu again in their directory, and sh in that of the system's commands.
make_drive_c() {
  mkdir -p "$work/c/apps/hello" "$work/c/menu" "$work/c/bin"
  printf '#!/bin/sh\necho "hello from $(pwd)" > "%s/hello.txt"\n' "$work" > "$work/c/apps/hello/hello"
  chmod +x "$work/c/apps/hello/hello"
  ln -s "$programs/kestro" "$work/c/menu/kestro"
  ln -s "$programs/kestro2" "$work/c/menu/kestro2"
  ln -s "$(command -v sh)" "$work/c/bin/sh"
  printf "cd '%s'\nexec %s %s\n" "$work" "$program" "$menu_file" > "$work/c/menu/menu.bat"
  chmod +x "$work/c/menu/menu.bat"
}
# Waits until the pane no longer shows the text (a dialog has closed), or fails after ten seconds.
expect_gone() {
  for _ in $(seq 100); do
    capture | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "\"$1\" still on the screen"
}
session_processes() { ps -t "$(pane '#{pane_tty}' | sed 's|^/dev/||')" -o pid= | wc -l; }

case $scenario in
  delete_kestro|delete_kestro2)
    start
    keys Down
    # A key that comes while the bar moves is dropped with the type-ahead: Alt-D waits for it.
    expect_text "The second of two on this page"
    keys M-d
    expect_text "DELETE a Menu Option"
    expect_text "Second choice"
    keys n
    expect_gone "DELETE a Menu Option"
    [ "$(cat "$work/$menu_file")" = "$before" ] || fail "declining changed the menu file"
    keys M-d
    expect_text "DELETE a Menu Option"
    keys y
    expect_menu "$(without ':Second choice' '?The second of two on this page' '\echo second')" \
      "the choice was not deleted"
    expect_no_text "Second choice"
    if [ "$program" = kestro ]; then
      [ "$(cat "$work/editors.mn")" = "$before" ] || fail "kestro's backup is not the old file"
      expect_no_stray_files editors.mn
    else
      [ -e "$work/editors.mn" ] && fail "kestro2 made a backup"
      expect_no_stray_files
    fi
    ;;
  add_page_first_kestro|add_page_first_kestro2|add_page_last_kestro|add_page_last_kestro2)
    start
    case $scenario in add_page_last_*) keys PgDn; expect_text "Editors page two" ;; esac
    keys M-p
    expect_text "ADD a page to the menu"
    keys -l "Games page"
    keys Enter
    expect_text "Page 1 of 3"
    page=$(printf '~Games page\n:Exit to DOS\n\\echo off\n\\cls\n\\cd\\\n\\echo Your now in DOS\n\\echo \b')
    case $scenario in
      add_page_first_*)
        expect_menu "$(with_before "~Editors page two" "$page")" "the page was not added"
        keys PgDn ;;
      *)
        expect_menu "$(with_before "!" "$page")" "the page was not added"
        keys End ;;
    esac
    expect_text "Games page"
    expect_text "Exit to DOS"
    expect_no_stray_files
    ;;
  add_choice_kestro|add_choice_kestro2|run_added_choice_kestro|run_added_choice_kestro2)
    make_drive_c
    start "KESTRO_DRIVES=C=$work/c"
    keys M-a
    expect_text "Enter the name of the new menu option"
    keys -l "Say hello"
    keys Enter
    expect_text "Enter the name of the executable file"
    keys -l "HELLO"
    keys Enter
    expect_text "Enter the name of the batch file"
    keys -l "MENU.BAT"
    keys Enter
    expect_text "[A] --> Say hello"
    choice=$(printf ':Say hello\n\\echo off\n\\cls\n\\path=C:\\;C:\\menu;C:\\bin\n\\C:\n\\cd\\apps\\hello\n\\./hello\n\\menu.bat')
    expect_menu "$(with_before ":First choice" "$choice")" "the choice was not added as expected"
    expect_no_stray_files
    # The added choice runs the program in its directory, and the batch file brings the menu back.
    processes=$(session_processes)
    keys a
    wait_for "the program did not run" test -s "$work/hello.txt"
    [ "$(cat "$work/hello.txt")" = "hello from $work/c/apps/hello" ] || fail "hello.txt holds $(cat "$work/hello.txt")"
    expect_text "Editors page one"
    wait_for "the menu did not come back on the alternate screen" alternate_screen_on
    # ... with as many processes as before: the batch file hands over for good, as on DOS.
    case $scenario in
      run_added_choice_*)
        [ "$(session_processes)" -eq "$processes" ] ||
          fail "$processes processes in the session before the choice ran, $(session_processes) after" ;;
    esac
    ;;
  read_only_kestro|read_only_kestro2)
    # A menu file its user may not write: each editor says so at once, asks nothing, searches
    # nothing, and a key closes the message.
    make_drive_c
    start "KESTRO_DRIVES=C=$work/c"
    chmod a-w "$work/$menu_file"
    for key in M-d M-p M-a; do
      keys $key
      expect_text "The menu file $menu_file cannot be changed."
      expect_no_text "DELETE a Menu Option"
      expect_no_text "Enter the name of the new menu option"
      keys x
      expect_gone "cannot be changed"
      expect_text "Editors page one"
    done
    [ "$(cat "$work/$menu_file")" = "$before" ] || fail "the read-only menu file changed"
    expect_no_stray_files
    ;;
  two_at_once_kestro)
    # kestro and kestro2 on one menu file, each with the question to delete a choice of its own
    # up: the one that answers second answered on a file that has changed since. It writes
    # nothing, says so, and shows the file as it now is.
    start
    tm new-session -d -s other -x 80 -y 25 "cd '$work' && env LANG=C.UTF-8 kestro2 $menu_file; sleep 600"
    for _ in $(seq 100); do tm capture-pane -p -t other | grep -qF "Editors page one" && break; sleep 0.1; done
    keys M-d
    tm send-keys -t other Down
    for _ in $(seq 100); do tm capture-pane -p -t other | grep -qF "The second of two" && break; sleep 0.1; done
    tm send-keys -t other M-d
    for _ in $(seq 100); do tm capture-pane -p -t other | grep -qF "DELETE a Menu Option" && break; sleep 0.1; done
    expect_text "DELETE a Menu Option"
    keys y
    expect_menu "$(without ':First choice' '\echo first')" "the first deletion is not in the file"
    tm send-keys -t other y
    for _ in $(seq 100); do
      tm capture-pane -p -t other | grep -qF "The menu file was changed meanwhile" && break
      sleep 0.1
    done
    tm capture-pane -p -t other | grep -qF "The menu file was changed meanwhile" ||
      fail "the second program did not say that the file had changed"
    menu_is "$(without ':First choice' '\echo first')" || fail "the stale deletion changed the file"
    # A key closes the message; the menu, loaded again, deletes what the user now sees.
    tm send-keys -t other x
    for _ in $(seq 100); do tm capture-pane -p -t other | grep -qF "Second choice" && break; sleep 0.1; done
    tm send-keys -t other M-d
    for _ in $(seq 100); do tm capture-pane -p -t other | grep -qF "DELETE a Menu Option" && break; sleep 0.1; done
    tm send-keys -t other y
    # It was the page's only choice now: the page goes with it.
    expect_menu "$(without '~Editors page one' ':First choice' '\echo first' \
                   ':Second choice' '?The second of two on this page' '\echo second')" \
      "the second deletion, made again, is not in the file"
    expect_no_stray_files editors.mn  # kestro's backup
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
