#!/bin/sh
# What the build installs: cmake --install into a scratch prefix, and the
# Debian package of cpack unpacked with dpkg-deb into a scratch folder
# (never installed on this machine); in both the programs run and tell
# their version, and their manual pages are there.
#   package_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

# Each program under ROOT tells its name and version, and has its page.
expect_installed() {  # ROOT
    for program in appgen appread; do
        "$1/bin/$program" --version >"$scratch/version" || fail "$1/bin/$program --version failed"
        [ "$(cat "$scratch/version")" = "$program (Application Generator) $version" ] ||
            fail "$1/bin/$program --version says: $(cat "$scratch/version")"
        [ -s "$1/share/man/man1/$program.1" ] || fail "no manual page $program.1 under $1/share/man/man1"
    done
}

cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$scratch/install.log")"
expect_installed "$scratch/prefix"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$scratch/cpack.log")"
set -- "$scratch"/package/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1
[ "$(dpkg-deb -f "$deb" Package)" = appgen ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no libc6 among the dependencies: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -x "$deb" "$scratch/root"
expect_installed "$scratch/root/usr"
echo "installed and packaged: $(basename "$deb")"
