#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR, under two prefixes: the programs, the manual pages,
# the examples, README and LICENSE where GNUInstallDirs puts them, and nothing else; the
# installed programs run and the installed manual pages render.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
command -v man >/dev/null || { echo "man is not installed: skipped"; exit 77; }
build=$1 src=$2 version=$3
source "$(dirname "$0")/common.sh"

for prefix in /usr /opt/kestro; do
  dest=$work/dest$(echo "$prefix" | tr / _)
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
    fail "cmake --install --prefix $prefix: $(cat "$work/log")"
  [ -d "$dest$prefix" ] || fail "nothing under $prefix"
  # Everything lands under the prefix.
  outside=$(cd "$dest" && find . -type f | grep -v "^\.$prefix/")
  [ -z "$outside" ] || fail "installed outside $prefix: $outside"
  diff <(cd "$dest$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) <(expected_files) ||
    fail "the installed tree under $prefix differs from the expected one"
  for program in kestro kestro2; do
    [ -x "$dest$prefix/bin/$program" ] || fail "$program is not executable"
    [ "$("$dest$prefix/bin/$program" --version </dev/null)" = "$program $version" ] ||
      fail "the installed $program says $("$dest$prefix/bin/$program" --version)"
  done
  cmp -s "$dest$prefix/share/doc/kestro/examples/demo.mnu" "$src/examples/demo.mnu" ||
    fail "the installed demo menu differs from the source"
  check_installed_manuals "$dest$prefix/share/man"
done
echo "the installed trees are as expected"
