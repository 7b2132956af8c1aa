#!/usr/bin/env bash
# The Debian package of the build: its files are the installed tree under /usr with Debian's own
# documents (copyright, changelog) beside, its version the project's with the configured release
# number, its maintainer the one named, its dependencies from the shared-library scan (the
# terminfo library and libcrypt among them), and lintian finds no error or warning in it. Its
# maintainer scripts add both programs to /etc/shells on install and remove them on removal;
# they run with add-shell and remove-shell stood in for, which write down what they were asked.
#
# The package is made from a staged `cmake --install` of the built tree, with the build's own
# CPack configuration: cpack alone would first build the whole tree (its "preinstall" step),
# tests included, under the feet of the tests that run meanwhile.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION RELEASE
set -uo pipefail
for tool in dpkg-deb dpkg-shlibdeps file lintian; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
build=$1 src=$2 version=$3 release=$4
source "$(dirname "$0")/common.sh"

maintainer="Kestro packaging check <packaging-check@example.org>"
DESTDIR=$work/stage cmake --install "$build" --prefix /usr --strip >"$work/log" 2>&1 ||
  fail "cmake --install: $(cat "$work/log")"
(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" \
   -D CPACK_INSTALL_CMAKE_PROJECTS= -D "CPACK_INSTALLED_DIRECTORIES=$work/stage;." \
   -D "CPACK_PACKAGE_CONTACT=$maintainer") >"$work/log" 2>&1 || fail "cpack: $(cat "$work/log")"
deb=$work/out/kestro_${version}-${release}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = kestro ] || fail "the package is not named kestro"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-$release" ] ||
  fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
  fail "maintainer $(dpkg-deb -f "$deb" Maintainer)"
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
debian_files() {
  printf '%s\n' share/doc/kestro/changelog.Debian.gz share/doc/kestro/copyright \
    share/lintian/overrides/kestro
}
diff <(packaged | LC_ALL=C sort) <({ expected_files; debian_files; } | LC_ALL=C sort) ||
  fail "the package's files differ from the installed tree and Debian's documents"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/kestro/changelog.Debian.gz | gzip -dc |
  head -1 | grep -qxF "kestro ($version-$release) unstable; urgency=medium" ||
  fail "the changelog does not begin with this version"

# Errors and warnings; what lintian only mentions (info, pedantic) is not asked for.
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian: $(grep -v 'running with root privileges' "$work/lintian")"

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
