#!/usr/bin/env bash
# End-to-end scenarios of the menu in production: a login shell that cannot start leaves its
# message up until a key or ten seconds have gone; messages that end the program go to standard
# error with the system's reason; without a settings file the menu waits three minutes before
# its blackout and creates no file; the system's log (a real rsyslog, in a mount namespace of
# the scenario's own so that its /dev/log is private) hears choices run and refused, and never
# a typed password.
# Usage: production_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd)

# The log scenario runs whole in a mount namespace of its own, the tmux server that it starts
# included, so that the programs' syslog reaches the rsyslog started there and nothing else.
if [ "$scenario" = system_log ] && [ -z "${KESTRO_OWN_NAMESPACE:-}" ]; then
  command -v rsyslogd >/dev/null || { echo "rsyslogd is not installed: skipped"; exit 77; }
  unshare -m true 2>/dev/null || { echo "no mount namespace may be made here: skipped"; exit 77; }
  KESTRO_OWN_NAMESPACE=1 exec unshare -m bash "$0" "$@"
fi
source "$here/harness.sh"

# A menu with Esc allowed, a choice that runs, one behind a password and one whose answer is
# put into arithmetic, where only a number may go.
write_menu() {
  printf '%s\n' 1F '~Production page' ':Run it' '\echo ran >> ran.txt' '\exec kestro log.mnu' \
    ':Locked' '%open sesame' '\echo opened >> opened.txt' '\exec kestro log.mnu' \
    ':Count' ']How many?' '[' '\echo $((%1)) >> counted.txt' '\exec kestro log.mnu' '!' \
    > "$work/log.mnu"
}

# A login shell's start that cannot go on: its message shows, and the program waits.
start_login() {  # start_login PROGRAM ENVIRONMENT... : run as a login shell in the pane
  local program=$1; shift
  start_session "env $* bash -c 'exec -a -$program $program nosuch.mnu' 2>err"
}
expect_waiting() {
  sleep 1
  [ ! -e "$work/exit.code" ] || fail "the program ended without waiting: $(cat "$work/exit.code")"
}
expect_error_line() {  # expect_error_line TEXT: what standard error got, whole
  [ "$(cat "$work/err")" = "$1" ] || fail "standard error: $(cat "$work/err")"
}

# A command with standard output a file, as a script would run it: out and err and code.
run_to_files() {  # run_to_files ENVIRONMENT... COMMAND...
  (cd "$work" && env "$@" </dev/null >out 2>err; echo $? >code)
}
expect_run() {  # expect_run CODE ERR: the standard output is empty
  [ "$(cat "$work/code")" = "$1" ] || fail "exit code $(cat "$work/code"), not $1"
  [ ! -s "$work/out" ] || fail "standard output: $(cat "$work/out")"
  expect_error_line "$2"
}

# The log as rsyslog wrote it: "facility.severity program: message", a line each.
start_rsyslog() {
  mount --make-rprivate /
  # A /dev of the namespace's own: the host's entries bound into a fresh tmpfs, without its log.
  # The host's /dev is reached meanwhile through a folder outside $work, which is removed whole.
  host_dev=$(mktemp -d)
  trap 'umount -l "$host_dev" 2>/dev/null; rmdir "$host_dev"; cleanup' EXIT
  mount --rbind /dev "$host_dev" || fail "cannot bind /dev"
  mount -t tmpfs -o mode=755 kestro-dev /dev || fail "cannot mount a tmpfs over /dev"
  local entry name
  for entry in "$host_dev"/* "$host_dev"/.[!.]*; do
    name=${entry##*/}
    if [ -L "$entry" ]; then
      cp -P "$entry" /dev/
    elif [ "$name" = log ] || [ ! -e "$entry" ]; then
      continue
    elif [ "$name" = ptmx ]; then
      # Pseudo-terminals come from the devpts beside the ptmx that is opened.
      ln -s pts/ptmx /dev/ptmx
    elif [ -d "$entry" ]; then
      mkdir "/dev/$name" && mount --rbind "$entry" "/dev/$name"
    else
      touch "/dev/$name" && mount --bind "$entry" "/dev/$name"
    fi
  done
  umount -l "$host_dev"
  cat > "$work/rsyslog.conf" <<EOF
global(workDirectory="$work")
module(load="imuxsock")
template(name="plain" type="string"
         string="%syslogfacility-text%.%syslogseverity-text% %programname%:%msg%\n")
*.* action(type="omfile" file="$work/syslog.txt" template="plain")
EOF
  rsyslogd -n -f "$work/rsyslog.conf" -i "$work/rsyslog.pid" &
  rsyslog_pid=$!
  trap 'kill "$rsyslog_pid" 2>/dev/null; wait "$rsyslog_pid"; rmdir "$host_dev"; cleanup' EXIT
  wait_for "rsyslogd made no /dev/log" test -S /dev/log
}
# What the programs logged (tmux and rsyslog log too).
logged() { sed -E 's/: +/: /' "$work/syslog.txt" 2>/dev/null | grep -E '^[a-z]+\.[a-z]+ kestro2?: '; }
has_logged() { logged | grep -qxF -- "$1"; }

case $scenario in
  login_missing_menu_kestro|login_missing_menu_kestro2)
    program=${scenario##*_}
    start_login "$program" LANG=C.UTF-8
    expect_text "Kestro: Unable to Read nosuch.mnu"
    expect_waiting
    keys x
    expect_clean_exit 1
    expect_error_line "$program: nosuch.mnu: No such file or directory"
    ;;
  login_without_screen_kestro|login_without_screen_kestro2)
    program=${scenario##*_}
    start_login "$program" TERM=dumb
    expect_waiting
    keys Enter
    expect_clean_exit 1
    case $program in
      kestro) expect_error_line "kestro: Graphics Error -- Graphics hardware not detected: TERM is dumb" ;;
      kestro2) expect_error_line "kestro2: needs a terminal: TERM is dumb" ;;
    esac
    ;;
  login_waits_ten_seconds_at_most)
    start_login kestro LANG=C.UTF-8
    expect_text "Kestro: Unable to Read nosuch.mnu"
    expect_waiting
    for _ in $(seq 150); do
      [ -s "$work/exit.code" ] && break
      sleep 0.1
    done
    expect_clean_exit 1
    ;;
  plain_start_does_not_wait)
    start_session "env LANG=C.UTF-8 kestro nosuch.mnu 2>err"
    expect_clean_exit 1
    expect_text "Kestro: Unable to Read nosuch.mnu"
    expect_error_line "kestro: nosuch.mnu: No such file or directory"
    ;;
  fatal_messages_on_standard_error)
    # The screen keeps its text; standard error gets the line with the system's reason.
    mkdir "$work/folder.mnu"
    start_session "env LANG=C.UTF-8 kestro2 folder.mnu 2>err"
    expect_clean_exit 1
    expect_text "Kestro: Unable to Read folder.mnu"
    expect_error_line "kestro2: folder.mnu: Is a directory"
    # Standard output a file: no screen, nothing in the file, the reason on standard error.
    write_menu
    run_to_files TERM=xterm kestro log.mnu
    expect_run 1 "kestro: Graphics Error -- Graphics hardware not detected: standard output is not a terminal"
    run_to_files TERM=xterm kestro2 log.mnu
    expect_run 1 "kestro2: needs a terminal: standard output is not a terminal"
    run_to_files -u TERM kestro2 log.mnu
    expect_run 1 "kestro2: needs a terminal: standard output is not a terminal"
    ;;
  no_settings_file_kestro|no_settings_file_kestro2)
    program=${scenario##*_}
    rm -f "$work/kestro.mcf"
    write_menu
    start_session "env LANG=C.UTF-8 $program log.mnu"
    expect_text "Production page"
    # A blackout after one idle second would have come by now and taken the key below.
    sleep 2.5
    expect_text "Page 1 of 1"
    keys Down
    expect_text "Production page"
    case $program in
      kestro) capture | grep -qF "[B] --> Locked" || fail "no letter labels" ;;
      kestro2) capture | grep -qF "[2] --> Locked" || fail "no digit labels" ;;
    esac
    # Alt-N changes the labels for this run; the file stays uncreated.
    keys M-n
    case $program in
      kestro) expect_text "[2] --> Locked" ;;
      kestro2) expect_text "[B] --> Locked" ;;
    esac
    keys Escape
    expect_clean_exit 0
    [ ! -e "$work/kestro.mcf" ] || fail "the menu created kestro.mcf"
    ;;
  system_log)
    start_rsyslog
    write_menu
    start_session "env LANG=C.UTF-8 kestro log.mnu"
    expect_text "Production page"
    keys a
    wait_for "the choice did not run" file_holds "$work/ran.txt" ran
    expect_text "Production page"
    keys b
    expect_text "Password:"
    keys -l "guessed wrong"
    keys Enter
    expect_text "Production page"
    keys c
    expect_text "How many?"
    keys -l "1; touch x"
    keys Enter
    expect_text "An answer cannot go safely into a command line"
    keys x
    expect_text "Production page"
    keys Escape
    expect_clean_exit 0
    (cd "$work" && kestro2 nosuch.mnu >/dev/null 2>&1)
    user=$(id -un)
    for line in \
      "user.info kestro: ran choice \"Run it\" on page 1 of menu file log.mnu, user $user" \
      "authpriv.notice kestro: refused a wrong password for choice \"Locked\" on page 1 of menu file log.mnu, user $user" \
      "user.notice kestro: refused an answer that cannot go safely into a command line for choice \"Count\" on page 1 of menu file log.mnu, user $user" \
      "user.err kestro2: needs a terminal: standard output is not a terminal"; do
      wait_for "the log has no line: $line; it has: $(logged)" has_logged "$line"
    done
    logged | grep -qF "guessed" && fail "the typed password is in the log"
    [ ! -e "$work/x" ] || fail "the refused answer ran"
    # A menu file that cannot be read; and KESTRO_SYSLOG=0 keeps the log out of it.
    stop_server
    start_session "env LANG=C.UTF-8 kestro nosuch.mnu"
    expect_clean_exit 1
    wait_for "no error for the menu file: $(logged)" \
      has_logged "user.err kestro: menu file nosuch.mnu: No such file or directory"
    before=$(logged | wc -l)
    stop_server
    start_session "env LANG=C.UTF-8 KESTRO_SYSLOG=0 kestro missing.mnu"
    expect_clean_exit 1
    sleep 0.5
    [ "$(logged | wc -l)" = "$before" ] || fail "logged with KESTRO_SYSLOG=0: $(logged | tail -1)"
    ;;
  shipped_kiosk_example)
    # The example kiosk passes its own check, Esc does not end it, and a choice comes back.
    cp "$here/../../examples/kiosk.mnu" "$work/kestro.mnu"
    (cd "$work" && kestro --check >check.out 2>&1) || fail "kestro --check: $(cat "$work/check.out")"
    grep -qx '%\$y\$.*' "$work/kestro.mnu" || fail "the example's password is not a hash"
    start_session "env LANG=C.UTF-8 kestro"
    expect_text "Information"
    keys Escape
    expect_waiting
    sleep 0.5  # past ESCDELAY, or the Esc and the key would be Alt-A
    keys a
    expect_text "Press Enter to return to the menu."
    keys Enter
    expect_text "Page 1 of 2"
    [ ! -e "$work/exit.code" ] || fail "the kiosk ended: $(cat "$work/exit.code")"
    ;;
  removed_under_a_live_session)
    # The program goes while a choice of a closed menu runs: the batch's way back finds no
    # menu, and the session ends, giving nobody a shell.
    mkdir "$work/bin"
    cp "$programs/kestro" "$work/bin/"
    printf '%s\n' 17 1F 1E 1B 1A 70 1E 1C 1E 70 00 '~Closed page' ':Work a while' \
      '\echo working > working.txt; sleep 2' '\exec kestro removal.mnu' '!' > "$work/removal.mnu"
    start_session "env PATH=$work/bin:/usr/bin:/bin LANG=C.UTF-8 kestro removal.mnu"
    expect_text "Closed page"
    keys a
    wait_for "the choice did not start" test -s "$work/working.txt"
    rm "$work/bin/kestro"
    wait_exit
    grep -qx "EXIT=127" "$work/exit.code" || fail "the session ended with $(cat "$work/exit.code")"
    expect_text "kestro: not found"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
expect_no_sanitizer_report
echo "1 passed, 0 failed: $scenario"
