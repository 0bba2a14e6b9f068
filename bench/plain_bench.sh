#!/usr/bin/env bash
# The plain mode's reading of standard input: a line far longer than any
# answer (refused as soon as it passes 4096 bytes, never held), and many
# short lines (each byte looked at once: the time grows with the lines, the
# memory stays). Builds appgen into build/ and prints one table: figure,
# seconds, peak memory in kB.
#
#   bash bench/plain_bench.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j8 --target appgen >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C.UTF-8

# figure, then the shell command whose output is the program's input
measure() {
    local figure=$1 input=$2
    /usr/bin/time -f "$figure	%e	%M" sh -c "{ $input; } | '$build/appgen' --plain >/dev/null 2>&1" 2>&1 |
        grep -v '^Command exited'
}

printf 'figure\tseconds\tpeak kB\n'
for megabytes in 80 300; do
    measure "one line of $megabytes MB" "printf 'P\\n'; head -c ${megabytes}000000 /dev/zero | tr '\\0' x"
done
# Empty lines at the summary: each says the summary's question again.
for lines in 1000000 4000000; do
    measure "$lines lines" "printf 'P\\n.\\n'; yes '' | head -n $lines"
done
