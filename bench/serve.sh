#!/usr/bin/env bash
# The serving benchmark: N = 50, 200 and 500 applicants at once over SSH
# (OpenSSH's sshd on 127.0.0.1 with the block of docs/serving.md, its own
# keys and configuration in a scratch folder), each one whole application.
# Builds what it needs into build/, installs what is missing, prints one
# table. Run it as root or as a user whose own account sshd lets in.
#
#   bench/serve.sh            SESSIONS="50 200" bench/serve.sh for fewer
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
counts=${SESSIONS:-50 200 500}

. "$root/tools/packages.sh"
install_missing_packages cmake g++ make pkg-config libvterm-dev openssh-server openssh-client
echo "Building the serving benchmark in $build ..." >&2
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j8 --target appgen appread serve_bench >/dev/null
# Each session holds a pseudo-terminal and a few descriptors on each side.
ulimit -n 8192 2>/dev/null || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in $counts; do
    echo "N = $n ..." >&2
    "$build/bench/serve_bench" --sessions "$n" --appgen "$build/appgen" --appread "$build/appread" \
        --serving "$root/docs/serving.md" >"$work/$n.txt" || echo "N = $n: not every application was kept" >&2
done

printf '%-44s' "figure"
for n in $counts; do printf ' %10s' "N=$n"; done
printf '  %s\n' unit
first=$(set -- $counts; echo "$1")
lines=$(wc -l <"$work/$first.txt")
for i in $(seq 2 "$lines"); do
    name=$(sed -n "${i}p" "$work/$first.txt" | cut -f1)
    unit=$(sed -n "${i}p" "$work/$first.txt" | cut -f3)
    printf '%-44s' "$name"
    for n in $counts; do printf ' %10s' "$(sed -n "${i}p" "$work/$n.txt" | cut -f2)"; done
    printf '  %s\n' "$unit"
done
