#!/usr/bin/env bash
# Makes the README's pictures with the renderer (build/render): the thirteen
# screens from their art sources into docs/screenshots/gallery/, the same as
# ANSI files into docs/ansi/, and the running program's screens, taken
# through the test terminal (build/tests/render_shots, from
# tests/tools/render_shots.cpp), into docs/screenshots/; and the page's
# glyphs (web/glyphs.js).
# The ANSI files' dates are those of their sources' last commits, so the
# output changes only when the art does.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing_packages cmake g++ make pkg-config libgtest-dev libvterm-dev libpng-dev console-data

cmake -S . -B build -DAPPGEN_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target appgen render render_shots

mkdir -p docs/screenshots/gallery docs/ansi
for source in art/*.scr; do
    name=$(basename "$source" .scr)
    epoch=$(git log -1 --format=%ct -- "$source" 2>/dev/null || true)
    SOURCE_DATE_EPOCH=${epoch:-0} build/render --png "docs/screenshots/gallery/$name.png" \
        --ans "docs/ansi/$name.ans" "$source"
done

# The page's glyphs, from the same font.
build/render --glyphs web/glyphs.js

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
build/tests/render_shots "$shots" >"$shots/log" || { cat "$shots/log"; exit 1; }
for dump in "$shots"/*.bin; do
    name=$(basename "$dump" .bin)
    cursor=()
    [ -f "$shots/$name.cursor" ] && cursor=(--cursor "$(cat "$shots/$name.cursor")")
    build/render "${cursor[@]}" --png "docs/screenshots/$name.png" "$dump"
done
echo "pictures made: docs/screenshots/*.png, docs/screenshots/gallery/*.png, docs/ansi/*.ans, web/glyphs.js"
