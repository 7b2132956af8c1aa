#!/usr/bin/env bash
# End-to-end scenarios of the blackout screen, its message and minutes dialogs and the help and
# information screens, for either program, on the demo menu in a tmux pane of 80 x 25.
# Usage: blackout_scenarios.sh SCENARIO PROGRAM_DIR PROGRAM EXAMPLES_DIR E2E_DIR
set -uo pipefail
scenario=$1 program=$3
programs=$(cd "$2" && pwd) examples=$(cd "$4" && pwd) here=$(cd "$5" && pwd)

# The message file on a file system of its own, full or read-only, needs a mount; the script
# runs again in a mount namespace of its own, so that nothing it mounts outlives it.
case $scenario in
  disk_full | read_only_directory)
    if [ -z "${KESTRO_E2E_OWN_MOUNTS:-}" ]; then
      for namespace in "unshare -m" "unshare -r -m"; do
        if $namespace true 2>/dev/null; then
          KESTRO_E2E_OWN_MOUNTS=1 exec $namespace bash "$0" "$@"
        fi
      done
      echo "no mount namespace may be made here: skipped"
      exit 77
    fi
    ;;
esac

source "$here/harness.sh"

prompt="Press almost any key to return to the menu"
first_page="Welcome to the Kestro demo"
first_description="Shows a short note, then brings you back to the menu"

start() {  # start [DIRECTORY]: the program on the demo menu, in $work or in a directory of it
  local dir=${1:-.}
  [ -e "$work/$dir/demo.mnu" ] || cp -r "$examples"/. "$work/$dir"/
  start_session "env -C '$dir' LANG=C.UTF-8 $program demo.mnu"
  expect_text "$first_page"
}
# Back on the menu as it was left: its first page with the first choice's description.
expect_menu_back() {
  expect_text "$first_page"
  expect_text "$first_description"
  expect_no_text "$prompt"
}
expect_same_file() {  # expect_same_file EXPECTED ACTUAL
  cmp -s "$1" "$2" || fail "$2 holds: $(cat -A "$2")"
}
# Alt-M with a message of two lines; the dialog has closed when the function returns. With a
# reason, the write fails: the dialog says so until a key.
type_message() {  # type_message LINE1 LINE2 [REASON]
  keys M-m
  expect_text "Enter the blackout message to be displayed"
  keys -l "$1"
  keys Enter
  keys -l "$2"
  keys Enter Enter
  if [ -n "${3:-}" ]; then
    expect_text "The blackout message could not be written: $3."
    keys x
  fi
  for _ in $(seq 100); do
    capture | grep -qF "Enter the blackout message" || return 0
    sleep 0.1
  done
  fail "the message dialog did not close"
}
# A tmpfs of its own at $work/disk, with the demo and an old message file in it; it goes before
# $work does.
mount_disk() {
  mkdir "$work/disk"
  mount -t tmpfs -o size=256k tmpfs "$work/disk" 2>/dev/null || { echo "no tmpfs may be mounted here: skipped"; exit 77; }
  trap 'stop_server; umount -l "$work/disk"; cleanup' EXIT
  cp -r "$examples"/. "$work/disk"/
  printf 'The old message\r\nbyte for byte\r\n' > "$work/old.bmf"
  cp "$work/old.bmf" "$work/disk/kestro.bmf"
}
# The rewrite failed: the old message byte for byte, nothing left beside it, and the next
# blackout shows the old message.
expect_old_message_kept() {
  expect_same_file "$work/old.bmf" "$work/disk/kestro.bmf"
  local left
  left=$(cd "$work/disk" && ls -A | grep -vxF -e filler -e kestro.bmf -e kestro.mcf -e demo.mnu -e kiosk.mnu)
  [ -z "$left" ] || fail "left in the directory: $left"
  keys C-e
  expect_text "The old message"
  keys x
  expect_menu_back
}

case $scenario in
  ctrl_e)
    start
    keys C-e
    expect_text "$prompt"
    expect_text "The Kestro demo is resting."
    expect_no_text "$first_page"
    # The key that ends the blackout does nothing more: Down would move the bar.
    keys Down
    expect_menu_back
    ;;
  idle)
    cp -r "$examples"/. "$work"/
    printf '01\n01\n90\n02\n' > "$work/kestro.mcf"
    start
    started=$(date +%s)
    sleep 50
    capture | grep -qF "$prompt" && fail "the blackout came before the idle minute was over"
    for _ in $(seq 250); do
      capture | grep -qF "$prompt" && break
      sleep 0.1
    done
    capture | grep -qF "$prompt" || fail "no blackout $(( $(date +%s) - started )) s after the start"
    keys x
    expect_menu_back
    ;;
  help)
    start
    keys F1
    expect_text "Ctrl-E ... Erase the menu and bring up the blackout screen"
    expect_text "SHFIT-TAB"
    keys Down
    expect_menu_back
    ;;
  information)
    start
    keys M-i
    expect_text "Kestro is a full-screen menu shell"
    keys x
    expect_text "Kestro is free software under the MIT licence"
    expect_no_text "Kestro is a full-screen menu shell"
    keys x
    expect_menu_back
    ;;
  message)
    start
    type_message "Gone to lunch" "Back at two"
    expect_same_file <(printf 'Gone to lunch\nBack at two\n\n') "$work/kestro.bmf"
    keys C-e
    expect_text "Gone to lunch"
    expect_text "Back at two"
    expect_no_text "The Kestro demo is resting."
    keys x
    expect_menu_back
    ;;
  minutes)
    start
    printf '03\n01\n90\n02\n' > "$work/kestro.mcf"
    keys M-b
    expect_text "Change the blackout time"
    keys 7 Enter
    wait_for "kestro.mcf does not hold the new minutes" file_holds "$work/kestro.mcf" "$(printf '07\n01\n90\n02')"
    # Byte for byte, the last line end too.
    [ "$(od -An -c "$work/kestro.mcf" | tr -s ' \n' ' ')" = " 0 7 \n 0 1 \n 9 0 \n 0 2 \n " ] ||
      fail "kestro.mcf holds $(od -An -c "$work/kestro.mcf")"
    expect_menu_back
    ;;
  disk_full)
    mount_disk
    start disk
    # Whatever room is left goes to a file of its own.
    dd if=/dev/zero of="$work/disk/filler" bs=4096 2>/dev/null
    type_message "A message that finds no room" "on this disk" "the disk is full"
    expect_old_message_kept
    ;;
  read_only_directory)
    mount_disk
    start disk
    mount -o remount,ro "$work/disk" || { echo "the tmpfs may not be made read-only here: skipped"; exit 77; }
    type_message "A message for a directory" "that may not be written" "permission was denied"
    expect_old_message_kept
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario ($program)"
