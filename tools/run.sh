#!/usr/bin/env bash
# Builds the program and runs it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing_packages cmake g++ make
cmake -S . -B build -DAPPGEN_TESTS=OFF >/dev/null
cmake --build build --target appgen -j"$(nproc)" >/dev/null
exec build/appgen
