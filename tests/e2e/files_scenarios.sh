#!/usr/bin/env bash
# End-to-end scenarios of the files a user has: a menu file without colours, a kiosk directory
# of the administrator's with files the user may write, a settings file shared by a link, the
# program ended while it asks for an answer, a kiosk menu reached through the administrator's
# link, two programs changing one menu or settings file at once, and a full disk.
# Usage: files_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)
# The full disk is a tmpfs of its own, in a mount namespace of the scenario's own.
if [ "$scenario" = full_disk ] && [ -z "${KESTRO_E2E_OWN_MOUNTS:-}" ]; then
  for namespace in "unshare -m" "unshare -r -m"; do
    if $namespace true 2>/dev/null; then KESTRO_E2E_OWN_MOUNTS=1 exec $namespace bash "$0" "$@"; fi
  done
  echo "no mount namespace may be made here: skipped"
  exit 77
fi
source "$here/harness.sh"

menu_with_a_choice() {  # menu_with_a_choice FILE [COLOUR LINES]
  { printf '%s' "${2:-}"; printf '~Files page\n:Write a file\n\\echo ran > out/ran.txt\n'
    printf '\\exec kestro %s\n:Ask a word\n]Which word?\n[\n\\echo %%1 > out/word.txt\n!\n' "$1"; } > "$work/$1"
  mkdir -p "$work/out"
}
settings() { printf '99\n01\n00\n02\n' > "$work/$1"; }
kestro_pid() { pgrep -t "$(pane '#{pane_tty}' | sed 's|^/dev/||')" -x kestro; }
# A second program in a tmux session of its own, and what it shows.
other() { tm new-session -d -s other -x 80 -y 25 "cd '$work' && env LANG=C.UTF-8 $1; sleep 600"; }
other_shows() { tm capture-pane -p -t other | grep -qF -- "$1"; }
other_expects() { wait_for "the other program does not show \"$1\"" other_shows "$1"; }
other_keys() { tm send-keys -t other "$@"; }
three_pages() {
  printf '1F\n~Page one\n:Solo\n\\echo solo\n~Page two\n:Delta\n\\echo delta\n~Page three\n' > "$work/$1"
  for x in X1 X2 X3 X4 X5; do printf ':%s\n\\echo %s\n' $x $x >> "$work/$1"; done
  printf '!\n' >> "$work/$1"
}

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
  linked_kiosk_menu)
    # The kiosk user's own home holds the administrator's link to the administrator's menu: the
    # editors are locked, say so at once, and add no choice that would give a shell.
    [ "$(id -u)" = 0 ] || { echo "needs root, to run the menu as another user: skipped"; exit 77; }
    id nobody >/dev/null 2>&1 || { echo "no user nobody: skipped"; exit 77; }
    chmod 755 "$work"
    mkdir "$work/admin" "$work/home"
    menu_with_a_choice admin/kiosk.mnu "1F
"
    chmod 644 "$work/admin/kiosk.mnu"
    cp "$work/admin/kiosk.mnu" "$work/kiosk.before"
    ln -s ../admin/kiosk.mnu "$work/home/kiosk.mnu"
    settings home/kestro.mcf
    chown -R nobody "$work/home"
    chown -h root "$work/home/kiosk.mnu"
    start_session "env -C home LANG=C.UTF-8 runuser -u nobody -- env PATH='$programs:/usr/bin:/bin' kestro kiosk.mnu"
    expect_text "[A] --> Write a file"
    for key in M-a M-d M-p; do
      keys $key
      expect_text "The menu file kiosk.mnu cannot be changed."
      expect_no_text "Enter the name of the new menu option"
      keys x
      wait_for "the message stayed" sh -c "! tmux -S '$work/tmux.socket' capture-pane -p -t e2e | grep -qF 'cannot be changed'"
    done
    expect_text "[A] --> Write a file"
    [ -L "$work/home/kiosk.mnu" ] || fail "the link was replaced"
    cmp -s "$work/kiosk.before" "$work/admin/kiosk.mnu" || fail "the menu changed: $(cat "$work/admin/kiosk.mnu")"
    [ -z "$(ls -A "$work/home" | grep -vxF -e kiosk.mnu -e kestro.mcf)" ] || fail "left in home: $(ls -A "$work/home")"
    keys Escape
    wait_exit
    ;;
  stale_delete)
    # Two programs on one menu: the first asks to delete Delta on page two while the second
    # deletes Solo, page one's only choice. The first's yes then changes nothing and says so.
    three_pages menu.mnu
    start_session "env LANG=C.UTF-8 kestro menu.mnu"
    expect_text "Page one"
    keys PageDown
    expect_text "Delta"
    keys M-d
    expect_text "DELETE a Menu Option"
    other "kestro2 menu.mnu"
    other_expects "Solo"
    other_keys M-d
    other_expects "DELETE a Menu Option"
    other_keys y
    wait_for "the second program's deletion is not in the file" sh -c "! grep -q Solo '$work/menu.mnu'"
    cp "$work/menu.mnu" "$work/after.second"
    keys y
    expect_text "The menu file was changed meanwhile"
    cmp -s "$work/after.second" "$work/menu.mnu" || fail "the stale deletion changed the file: $(cat "$work/menu.mnu")"
    keys x
    expect_text "Page two"
    expect_text "Delta"
    ;;
  settings_at_once)
    # One program switches the labels while another sets the minutes: both are kept.
    menu_with_a_choice menu.mnu "1F
"
    printf '05\n01\n00\n02\n' > "$work/kestro.mcf"
    start_session "env LANG=C.UTF-8 kestro menu.mnu"
    expect_text "[A] --> Write a file"
    other "kestro2 menu.mnu"
    other_expects "Write a file"
    other_keys M-b
    other_expects "Enter the new number of blackout minutes below"
    other_keys 0 7
    keys M-n
    other_keys Enter
    wait_for "the labels and the minutes are not both kept" \
      sh -c "sed -n 1p '$work/kestro.mcf' | grep -qx 07 && sed -n 3p '$work/kestro.mcf' | grep -qx 90"
    keys Escape
    expect_clean_exit 0
    ;;
  full_disk)
    # A menu on a full 1 MiB disk: Alt-P says that the file could not be written, and the menu
    # goes on as it was.
    mkdir "$work/disk"
    mount -t tmpfs -o size=1m tmpfs "$work/disk" 2>/dev/null || { echo "no tmpfs may be mounted here: skipped"; exit 77; }
    trap 'stop_server; umount -l "$work/disk"; cleanup' EXIT
    three_pages disk/menu.mnu
    cp "$work/disk/menu.mnu" "$work/menu.before"
    printf '05\n01\n00\n02\n' > "$work/disk/kestro.mcf"
    start_session "env -C disk LANG=C.UTF-8 kestro menu.mnu"
    expect_text "Page one"
    dd if=/dev/zero of="$work/disk/filler" bs=4096 2>/dev/null
    keys M-p
    expect_text "ADD a page to the menu"
    keys -l "Games"
    keys Enter
    expect_text "The menu file menu.mnu could not be written: the disk is full."
    keys x
    expect_gone_text() { capture | grep -qF "could not be written" && return 1; return 0; }
    wait_for "the message stayed" expect_gone_text
    expect_text "Page one"
    cmp -s "$work/menu.before" "$work/disk/menu.mnu" || fail "the menu changed: $(cat -A "$work/disk/menu.mnu")"
    [ -z "$(ls -A "$work/disk" | grep -vxF -e menu.mnu -e kestro.mcf -e filler)" ] || fail "left on the disk: $(ls -A "$work/disk")"
    keys Escape
    expect_clean_exit 0
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
