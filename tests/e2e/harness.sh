# Helpers for the end-to-end scenarios: a private tmux server with one pane of 80 x 25, keys and
# mouse reports sent as a terminal sends them, the pane captured as text. Sourced by a scenario
# script after it has set $scenario and $programs; each script gets its own tmux server and
# temporary directory ($work), both removed when the script ends.
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
# The server's socket lives in $work, so that removing $work leaves nothing of it behind.
tm() { tmux -S "$work/tmux.socket" "$@"; }
# Ends the server and waits until it has gone: a session started while it is still going
# would go with it.
stop_server() {
  local pid
  pid=$(tm display-message -p '#{pid}' 2>/dev/null)
  tm kill-server 2>/dev/null
  [ -n "$pid" ] || return 0
  local state
  for _ in $(seq 200); do
    # Gone, or a zombie that nobody has reaped yet.
    state=$(ps -o stat= -p "$pid" 2>/dev/null) || return 0
    case $state in Z*|'') return 0 ;; esac
    sleep 0.05
  done
}
cleanup() { stop_server; rm -rf "$work"; }
trap cleanup EXIT
# Without a settings file the blackout screen comes one second after each key and takes the keys
# meant for the menu: 99 idle minutes keep it away, unless a scenario brings settings of its own.
printf '99\n01\n00\n02\n' > "$work/kestro.mcf"
# Alt with a key arrives as Esc and the key; on a busy machine tmux may send them apart, and a
# lone Esc would end the menu. (The esc_restores scenario waits this long for its Esc.)
export ESCDELAY=1000
# The hand-off runs kt.bat, whose last line starts "kestro" again: find it on the PATH.
export PATH="$programs:$PATH"

fail() { echo "FAIL ($scenario): $*"; echo "--- pane:"; capture; exit 1; }
capture() { tm capture-pane -p -t e2e "$@"; }
pane() { tm display-message -p -t e2e "$1"; }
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
# Waits until a command succeeds, or fails after ten seconds with the message given. The
# command's words are expanded once, at the call: what is to be read again on every try goes in
# a function (the conditions below).
wait_for() {  # wait_for MESSAGE COMMAND...
  local message=$1; shift
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$message"
}
alternate_screen_on() { test "$(pane '#{alternate_on}')" = 1; }
file_holds() { test "$(cat "$1" 2>/dev/null)" = "$2"; }            # file_holds FILE TEXT
line_holds() { test "$(sed -n "$2p" "$1" 2>/dev/null)" = "$3"; }   # line_holds FILE N TEXT
keys() { tm send-keys -t e2e "$@"; }
# Bytes as the terminal would send them (mouse reports).
raw() { tm send-keys -t e2e -H $(printf '%s' "$1" | od -An -tx1); }

# A sanitizer report goes to a file of its own, where no screen drawn over it can hide it.
sanitizer_logs="ASAN_OPTIONS=log_path=$work/sanitizer UBSAN_OPTIONS=print_stacktrace=1:log_path=$work/sanitizer"
expect_no_sanitizer_report() {
  local report
  for report in "$work"/sanitizer.*; do
    [ -e "$report" ] && { cat "$report"; fail "sanitizer report $report"; }
  done
  return 0
}

# Runs a command line in the pane, in $work, with the terminal's modes written down before and
# after it and its exit code in exit.code; the pane stays open afterwards so that it can be read.
# The pane is $pane_columns x $pane_rows, 80 x 25 unless the scenario sets them.
# exit.code comes last, so that whoever sees it finds the modes after the program written too.
start_session() {  # start_session COMMAND_LINE
  rm -f "$work/exit.code" "$work/stty.after"
  echo "set -g default-terminal tmux-256color" > "$work/tmux.conf"
  local after='code=$?; stty -g > stty.after; echo "EXIT=$code" > exit.code; sleep 600'
  tm -f "$work/tmux.conf" new-session -d -s e2e -x "${pane_columns:-80}" -y "${pane_rows:-25}" \
    "cd '$work' && stty -g > stty.before && $sanitizer_logs $1; $after"
}

# The window as a user's drag leaves it.
resize_pane() { tm resize-window -t "${3:-e2e}" -x "$1" -y "$2"; }  # resize_pane COLUMNS ROWS [SESSION]

wait_exit() {
  wait_for "the program did not end" test -s "$work/exit.code"
}
# The program has ended with the code given and left the terminal as it found it: the same
# stty modes, no alternate screen, no mouse reporting, the cursor showing.
expect_clean_exit() {  # expect_clean_exit CODE
  wait_exit
  grep -qx "EXIT=$1" "$work/exit.code" || fail "exit code $(cat "$work/exit.code"), not $1"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
  [ "$(pane '#{alternate_on}#{mouse_any_flag}#{cursor_flag}')" = "001" ] ||
    fail "alternate screen, mouse reporting or hidden cursor left behind"
}
