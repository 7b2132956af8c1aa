#!/usr/bin/env bash
# End-to-end scenarios of the programs as Linux commands: the options that draw no screen, run
# with standard output a pipe and no terminal at all, and in a tmux pane of 80 x 25 a hashed
# password that opens a choice, --hash-password typed at a terminal, and a menu file named like
# an option.
# Usage: linux_scenarios.sh SCENARIO PROGRAM_DIR E2E_DIR VERSION
set -uo pipefail
scenario=$1
programs=$(cd "$2" && pwd) here=$(cd "$3" && pwd) version=$4

# Whether the system's crypt takes the hash for the password.
hash_of() {  # hash_of PASSWORD HASH
  perl -e 'exit(crypt($ARGV[0], $ARGV[1]) eq $ARGV[1] ? 0 : 1)' "$1" "$2"
}

# A command with no terminal anywhere: a session of its own, standard input from /dev/null,
# standard output a pipe, TERM unset. Its output goes to out, its errors to err, its exit code
# to code.
without_terminal() {
  (cd "$work" && setsid env -u TERM "$@" </dev/null 2>err | cat >out; echo "${PIPESTATUS[0]}" >code)
}
expect_run() {  # expect_run CODE OUT ERR: what without_terminal left
  [ "$(cat "$work/code")" = "$1" ] ||
    fail "exit code $(cat "$work/code"), not $1; err: $(cat "$work/err")"
  [ "$(cat "$work/out")" = "$2" ] || fail "standard output: $(cat "$work/out")"
  [ "$(cat "$work/err")" = "$3" ] || fail "standard error: $(cat "$work/err")"
}

case $scenario in
  *_without_terminal | hash_password_from_a_pipe)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    fail() { echo "FAIL ($scenario): $*"; exit 1; }
    export PATH="$programs:$PATH"
    ;;
  *)
    source "$here/harness.sh"
    ;;
esac

menu_with_password() {  # menu_with_password HASH
  printf '1F\n~Hashed page\n:Locked choice\n%%%s\n%s\n%s\n!\n' "$1" '\echo opened >> opened.txt' \
    '\exec kestro hashed.mnu' > "$work/hashed.mnu"
}

case $scenario in
  help_without_terminal)
    for program in kestro kestro2; do
      for option in --help -h; do
        without_terminal $program $option
        [ "$(cat "$work/code")" = 0 ] || fail "$program $option: exit code $(cat "$work/code")"
        [ "$(head -1 "$work/out")" = "Usage: $program [MENU-FILE]" ] ||
          fail "$program $option: $(head -1 "$work/out")"
        grep -q -- "--hash-password" "$work/out" || fail "$program $option names no --hash-password"
        [ ! -s "$work/err" ] || fail "$program $option: $(cat "$work/err")"
      done
    done
    ;;
  version_without_terminal)
    for program in kestro kestro2; do
      without_terminal $program --version
      expect_run 0 "$program $version" ""
      without_terminal $program -V
      expect_run 0 "$program $version" ""
    done
    ;;
  wrong_option_without_terminal)
    without_terminal kestro --bogus
    expect_run 2 "" \
      $'kestro: unknown option \'--bogus\'\nTry \'kestro --help\' for more information.'
    without_terminal kestro2 -x menu.mnu
    expect_run 2 "" $'kestro2: unknown option \'-x\'\nTry \'kestro2 --help\' for more information.'
    # After "--" a name like an option is a menu file; without a terminal kestro says so first,
    # on standard error with the reason.
    without_terminal kestro -- --bogus
    expect_run 1 "" \
      "kestro: Graphics Error -- Graphics hardware not detected: standard output is not a terminal"
    ;;
  check_without_terminal)
    printf '1F\n~Main\n:Run\n\\exec kestro main.mnu\n!\n' > "$work/main.mnu"
    printf '1F\n~Main\n:Locked\n%%secret\n\\echo in\n' > "$work/-locked.mnu"
    without_terminal kestro --check main.mnu
    expect_run 0 "" ""
    without_terminal kestro2 --check -- main.mnu -locked.mnu
    expect_run 1 "-locked.mnu:4: warning: password in clear text: make a hash with kestro --hash-password
-locked.mnu:5: warning: no end line \"!\" after the last page: Alt-P cannot add a page after it
-locked.mnu:5: error: last batch line does not start kestro again or hand over to a batch file: \
the menu does not come back" ""
    without_terminal kestro --check missing.mnu main.mnu
    expect_run 2 "" "kestro: cannot read missing.mnu: No such file or directory"
    # The default menu file, as the menu itself would read it.
    cp "$work/main.mnu" "$work/kestro.mnu"
    without_terminal kestro --check
    expect_run 0 "" ""
    cmp -s "$work/main.mnu" "$work/kestro.mnu" || fail "the check changed the menu file"
    files=$(ls "$work" | LC_ALL=C sort | tr '\n' ' ')
    [ "$files" = "-locked.mnu code err kestro.mnu main.mnu out " ] ||
      fail "the check left files behind: $(ls "$work")"
    ;;
  hash_password_from_a_pipe)
    (cd "$work" && printf 'open sesame\n' | setsid env -u TERM kestro --hash-password >out 2>err)
    code=$?
    [ $code = 0 ] || fail "exit code $code: $(cat "$work/err")"
    grep -qE '^\$y\$[./0-9A-Za-z]+\$[./0-9A-Za-z]*\$[./0-9A-Za-z]{43}$' "$work/out" ||
      fail "not a yescrypt string: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
    hash_of "open sesame" "$(cat "$work/out")" ||
      fail "the system's crypt does not take the hash for the password"
    (cd "$work" && printf '\n' | kestro --hash-password >out 2>err)
    [ $? = 1 ] && [ ! -s "$work/out" ] || fail "an empty password was hashed"
    [ "$(cat "$work/err")" = "kestro: no password given" ] ||
      fail "standard error: $(cat "$work/err")"
    ;;
  hashed_password_opens_choice)
    hash=$(printf 'open sesame\n' | kestro --hash-password) || fail "no hash made"
    menu_with_password "$hash"
    start_session "env LANG=C.UTF-8 kestro hashed.mnu"
    expect_text "Hashed page"
    keys a
    expect_text "Password:"
    # The hash itself is no password.
    keys -l "$hash"
    keys Enter
    expect_text "Hashed page"
    [ -e "$work/opened.txt" ] && fail "the hash text opened the choice"
    keys a
    expect_text "Password:"
    keys -l "open sesame"
    sleep 0.3
    [ "$(capture | tr -d ' \n')" = "Password:" ] || fail "the screen shows more than \"Password:\""
    keys Enter
    wait_for "the choice did not run" test -s "$work/opened.txt"
    expect_text "Hashed page"
    [ "$(cat "$work/opened.txt")" = opened ] || fail "opened.txt holds $(cat "$work/opened.txt")"
    ;;
  hash_password_on_terminal)
    start_session "kestro --hash-password > hash.txt"
    expect_text "Password:"
    keys -l "s3cret word"
    keys Enter
    expect_text "Password again:"
    keys -l "s3cret word"
    keys Enter
    expect_clean_exit 0
    capture | grep -q "s3cret" && fail "the password was echoed"
    hash_of "s3cret word" "$(cat "$work/hash.txt")" ||
      fail "hash.txt does not hold a hash of the password: $(cat "$work/hash.txt")"
    # The menu takes the hash for the password typed at its own prompt.
    menu_with_password "$(cat "$work/hash.txt")"
    stop_server
    rm -f "$work/exit.code"
    start_session "env LANG=C.UTF-8 kestro hashed.mnu"
    expect_text "Hashed page"
    keys a
    expect_text "Password:"
    keys -l "s3cret word"
    keys Enter
    wait_for "the choice did not run" test -s "$work/opened.txt"
    ;;
  hash_password_differs_or_stops)
    start_session "kestro --hash-password > hash.txt"
    expect_text "Password:"
    keys -l one
    keys Enter
    expect_text "Password again:"
    # Typed as soon as the prompt showed, the password was not echoed.
    capture | grep -qF one && fail "the password was shown"
    keys -l two
    keys Enter
    expect_clean_exit 1
    expect_text "kestro: the two passwords differ"
    [ -s "$work/hash.txt" ] && fail "a hash was printed: $(cat "$work/hash.txt")"
    # Ctrl-C while the password is typed ends the program with the echo back on. The pane's own
    # shell catches it, to write down the exit code and the modes afterwards.
    stop_server
    rm -f "$work/exit.code"
    start_session "true; trap : INT; $sanitizer_logs kestro --hash-password > hash.txt"
    expect_text "Password:"
    keys -l half
    keys C-c
    expect_clean_exit 130
    [ -s "$work/hash.txt" ] && fail "a hash was printed: $(cat "$work/hash.txt")"
    ;;
  menu_named_like_an_option)
    printf '1F\n~Dash page\n:Run\n\\exec kestro -- -dash.mnu\n!\n' > "$work/-dash.mnu"
    start_session "env LANG=C.UTF-8 kestro -- -dash.mnu"
    expect_text "Dash page"
    keys Escape
    expect_clean_exit 0
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
if declare -F expect_no_sanitizer_report >/dev/null; then expect_no_sanitizer_report; fi
echo "1 passed, 0 failed: $scenario"
