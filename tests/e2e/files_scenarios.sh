#!/usr/bin/env bash
# End-to-end scenarios of the files a user has: a menu file without colours, a kiosk directory
# of the administrator's with files the user may write, a settings file shared by a link, and
# the program ended while it asks for an answer.
# Usage: files_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
source "$here/harness.sh"

menu_with_a_choice() {  # menu_with_a_choice FILE [COLOUR LINES]
  { printf '%s' "${2:-}"; printf '~Files page\n:Write a file\n\\echo ran > out/ran.txt\n'
    printf '\\exec kestro %s\n:Ask a word\n]Which word?\n[\n\\echo %%1 > out/word.txt\n!\n' "$1"; } > "$work/$1"
  mkdir -p "$work/out"
}
settings() { printf '99\n01\n00\n02\n' > "$work/$1"; }
kestro_pid() { pgrep -t "$(pane '#{pane_tty}' | sed 's|^/dev/||')" -x kestro; }

case $scenario in
  no_colour_lines)
    menu_with_a_choice plain.mnu
    start_session "env LANG=C.UTF-8 kestro plain.mnu"
    expect_text "[A] --> Write a file"
    keys Escape
    expect_clean_exit 0
    ;;
  kiosk_directory)
    [ "$(id -u)" = 0 ] || { echo "needs root, to run the menu as another user: skipped"; exit 77; }
    id nobody >/dev/null 2>&1 || { echo "no user nobody: skipped"; exit 77; }
    # The administrator's directory; in it the user may write kt.bat, kestro.mcf and out/.
    chmod 755 "$work"
    menu_with_a_choice kiosk.mnu "1F
"
    settings kestro.mcf
    : > "$work/kt.bat"
    chown nobody "$work/kt.bat" "$work/kestro.mcf" "$work/out"
    start_session "env LANG=C.UTF-8 runuser -u nobody -- env PATH='$programs:/usr/bin:/bin' kestro kiosk.mnu"
    expect_text "[A] --> Write a file"
    keys a
    wait_for "the choice did not run" test -f "$work/out/ran.txt"
    expect_text "[A] --> Write a file"
    keys M-n
    wait_for "Alt-N was not saved" line_holds "$work/kestro.mcf" 3 90
    [ "$(stat -c %U "$work/kestro.mcf")" = nobody ] || fail "kestro.mcf changed hands"
    keys Escape
    wait_exit
    ;;
  shared_settings)
    menu_with_a_choice menu.mnu "1F
"
    mkdir "$work/shared"
    settings shared/kestro.mcf
    ln -sf shared/kestro.mcf "$work/kestro.mcf"
    start_session "env LANG=C.UTF-8 kestro menu.mnu"
    expect_text "[A] --> Write a file"
    keys M-n
    wait_for "the shared settings were not changed" line_holds "$work/shared/kestro.mcf" 3 90
    [ -L "$work/kestro.mcf" ] || fail "the link became a file"
    keys Escape
    expect_clean_exit 0
    ;;
  ended_while_asking)
    menu_with_a_choice menu.mnu "1F
"
    echo "echo previous choice" > "$work/kt.bat"
    start_session "env LANG=C.UTF-8 kestro menu.mnu"
    expect_text "[B] --> Ask a word"
    keys b
    expect_text "Which word?"
    kill -TERM "$(kestro_pid)"
    wait_exit
    [ -s "$work/kt.bat" ] && fail "kt.bat still holds: $(cat "$work/kt.bat")"
    leftovers=$(ls -A "$work" | grep -vE '^(menu.mnu|kestro.mcf|kt.bat|out|tmux.socket|tmux.conf|stty.before|stty.after|exit.code|sanitizer.*)$')
    [ -z "$leftovers" ] || fail "left behind: $leftovers"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
