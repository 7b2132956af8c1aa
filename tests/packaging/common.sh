# What the checks of the installed tree and of the package share, sourced with $src set to the
# source directory: a temporary directory $work, removed at the end, and fail.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The files an install puts under its prefix, one a line, sorted.
expected_files() {
  {
    printf '%s\n' bin/kestro bin/kestro2 share/man/man1/kestro.1.gz share/man/man1/kestro2.1.gz \
      share/man/man5/kestro.mnu.5.gz share/doc/kestro/README.md share/doc/kestro/LICENSE \
      share/doc/kestro/docs/demo.svg
    (cd "$src/examples" && find . -type f ! -name kt.bat | sed 's|^\./|share/doc/kestro/examples/|')
  } | LC_ALL=C sort
}

# Renders the manual pages of an installed tree by name, as a user's man finds them; fails on a
# warning or an empty page.
check_installed_manuals() {  # check_installed_manuals MAN_DIRECTORY
  local page warnings
  for page in 1:kestro 1:kestro2 5:kestro.mnu; do
    warnings=$(MANPATH="$1" MANWIDTH=80 man --warnings "${page%%:*}" "${page#*:}" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAIL: man ${page/:/ } warns: $warnings"; exit 1; }
    MANPATH="$1" man "${page%%:*}" "${page#*:}" 2>/dev/null | grep -q "^NAME" ||
      { echo "FAIL: man ${page/:/ } shows nothing"; exit 1; }
  done
}
