#!/usr/bin/env bash
# cpack -G DEB of the build: the package's files are the installed tree under /usr, its
# dependencies come from the shared-library scan (the terminfo library and libcrypt among them),
# and its maintainer scripts add both programs to /etc/shells on install and remove them on
# removal. The scripts run with add-shell and remove-shell stood in for, which write down what
# they were asked.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
for tool in dpkg-deb dpkg-shlibdeps file; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
build=$1 src=$2 version=$3
source "$(dirname "$0")/common.sh"

(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake") >"$work/log" 2>&1 ||
  fail "cpack: $(cat "$work/log")"
deb=$work/out/kestro_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = kestro ] || fail "the package is not named kestro"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libtinfo6 libcrypt1; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "no $library in Depends: $depends"
done
# What else the scan finds is the C++ runtime, and in a sanitizer build the sanitizers'.
names=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/ .*//' | LC_ALL=C sort | tr '\n' ' ')
known='libc6|libtinfo6|libcrypt1|libgcc-s1|libstdc\+\+6|libasan[0-9]+|libubsan[0-9]+|'
others=$(tr ' ' '\n' <<<"$names" | grep -vxE "$known")
[ -z "$others" ] || fail "unexpected dependencies: $others"

packaged() { dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||'; }
diff <(packaged | LC_ALL=C sort) <(expected_files) || fail "the package's files differ from the installed tree"

mkdir -p "$work/control" "$work/bin"
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
done
for tool in add-shell remove-shell; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$work" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
run() {  # run SCRIPT ARGUMENT, with the calls it makes written down afresh
  : > "$work/calls"
  PATH="$work/bin:$PATH" sh "$work/control/$1" "$2" || fail "$1 $2 failed"
}
run postinst configure
[ "$(cat "$work/calls")" = $'add-shell /usr/bin/kestro\nadd-shell /usr/bin/kestro2' ] ||
  fail "postinst configure: $(cat "$work/calls")"
for why in remove purge; do
  run postrm $why
  [ "$(cat "$work/calls")" = $'remove-shell /usr/bin/kestro\nremove-shell /usr/bin/kestro2' ] ||
    fail "postrm $why: $(cat "$work/calls")"
done
for why in upgrade abort-install; do
  run postrm $why
  [ ! -s "$work/calls" ] || fail "postrm $why: $(cat "$work/calls")"
done
run postinst abort-upgrade
[ ! -s "$work/calls" ] || fail "postinst abort-upgrade: $(cat "$work/calls")"
echo "the package is as expected"
