#!/usr/bin/env bash
# Builds the program and the reader of application files in the
# repository's build folder and runs the program in this terminal, in the
# folder this command was started from, where the application file is
# written. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/packages.sh"
install_missing_packages cmake g++ make
build="$root/build"
log="$build/run-build.log"
mkdir -p "$build"
build_them() {
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build"
    cmake --build "$build" --target appgen appread -j"$(nproc)"
}
# A line of the log that shows work being done (configuring, compiling,
# linking), as opposed to the lines of a build that finds all up to date.
work='^-- Configuring|^\[ *[0-9]+%\] (Building|Linking|Generating)|^\[[0-9]+/[0-9]+\]'
build_them >"$log" 2>&1 &
builder=$!
# The line is said once the log shows work, and not at all when there is
# none; the log is looked at ten times a second until the build ends.
said=
say_if_building() {
    if [ -z "$said" ] && grep -Eq "$work" "$log"; then
        echo "Building appgen and appread in $build ..."
        said=yes
    fi
}
while kill -0 "$builder" 2>/dev/null; do
    say_if_building
    sleep 0.1
done
say_if_building  # a build quicker than the first look
if ! wait "$builder"; then
    echo "The build failed; its log is $log" >&2
    exit 1
fi
exec "$build/appgen" "$@"
