#!/usr/bin/env bash
# The manual pages in the repository render with man --warnings and print no warning, and hold
# the sections a reader looks for.
# Usage: check_man.sh MAN_SOURCE_DIR
set -uo pipefail
command -v man >/dev/null || { echo "man is not installed: skipped"; exit 77; }
dir=$1
fail() { echo "FAIL: $*"; exit 1; }
check() {  # check PAGE SECTION_HEADING...
  local page=$dir/$1 out warnings heading; shift
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page warns: $warnings"
  out=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for heading in "$@"; do
    grep -qx -- "$heading" <<<"$out" || fail "$page has no section $heading"
  done
}
check kestro.1 NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES \
  "KIOSK AND LOGIN MENU" "SEE ALSO"
check kestro.mnu.5 NAME DESCRIPTION "LINE KINDS" "COLOUR SECTION" "THE BODY OF A CHOICE" \
  "BATCH LINES" "PROMPTS AND PICK LISTS" PASSWORDS SCHEDULE EXAMPLE "SETTINGS FILE" \
  "BLACKOUT MESSAGE FILE" "SEE ALSO"
grep -qx '\.so man1/kestro\.1' "$dir/kestro2.1" || fail "kestro2.1 does not stand for kestro.1"
echo "manual pages render without warnings"
