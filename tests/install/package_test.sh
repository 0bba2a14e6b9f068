#!/bin/sh
# What the build installs: cmake --install into a scratch prefix, and the
# Debian package of cpack unpacked with dpkg-deb into a scratch folder
# (never installed on this machine); in both the programs run and tell
# their version, and their manual pages are there. lintian finds no error
# and no warning in the package, and the documents name it as cpack does.
#   package_test.sh BUILD_DIR VERSION HARDENED (yes when the build is hardened)
set -eu
build=$1
version=$2
hardened=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

# Each program under ROOT tells its name and version, and has its page.
expect_installed() {  # ROOT
    for program in appgen appread; do
        "$1/bin/$program" --version >"$scratch/version" || fail "$1/bin/$program --version failed"
        [ "$(cat "$scratch/version")" = "$program (Application Generator) $version" ] ||
            fail "$1/bin/$program --version says: $(cat "$scratch/version")"
        page="$1/share/man/man1/$program.1.gz"
        gzip -t "$page" 2>/dev/null || fail "no compressed manual page $program.1.gz under $1/share/man/man1"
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
copyright="$scratch/root/usr/share/doc/appgen/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not in the machine-readable format: $(head -3 "$copyright")"

# The README and the serving guide install the package by the name cpack
# gives it, from the build folder.
source=$(cd "$(dirname "$0")/../.." && pwd)
for doc in README.md docs/serving.md; do
    grep -qF "apt-get install ./build/$(basename "$deb")" "$source/$doc" ||
        fail "$doc does not install the package as ./build/$(basename "$deb")"
done

# Errors and warnings fail; the lintian of a build without it cannot say.
command -v lintian >/dev/null || fail "lintian is not installed (bash tools/test.sh installs it)"
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$scratch/lintian.log")"
# The hardening that optimised builds carry (lintian only informs of it).
if [ "$hardened" = yes ] && lintian -I "$deb" 2>&1 | grep 'hardening-no-' >"$scratch/hardening.log"; then
    fail "not hardened: $(cat "$scratch/hardening.log")"
fi
echo "installed and packaged: $(basename "$deb")"
