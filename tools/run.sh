#!/usr/bin/env bash
# Builds the program in the repository's build folder and runs it in this
# terminal, in the folder this command was started from, where the
# application file is written. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/packages.sh"
install_missing_packages cmake g++ make
build="$root/build"
log="$build/run-build.log"
mkdir -p "$build"
echo "Building appgen in $build ..."
if ! { cmake -S "$root" -B "$build" && cmake --build "$build" --target appgen -j"$(nproc)"; } >"$log" 2>&1; then
    echo "The build failed; its log is $log" >&2
    exit 1
fi
exec "$build/appgen" "$@"
