#!/usr/bin/env bash
# Builds the page into build-web/page: index.html, its scripts and style,
# appgen.js and appgen.wasm. Needs Debian's emscripten and node (npm for
# the browser tests' packages).
# Extra arguments go to the build (for example --target node_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten finds its own node modules there when the node on
# PATH is not Debian's.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build build-web -j"$(nproc)" --target page "$@"
echo "The page is in build-web/page; the README's \"In a browser\" says how to serve it."
