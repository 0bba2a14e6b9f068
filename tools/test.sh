#!/usr/bin/env bash
# Builds and runs every test: the plain build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing_packages cmake g++ make pkg-config libgtest-dev libvterm-dev nlohmann-json3-dev clang libclang-rt-dev \
    groff man-db dpkg-dev file libpng-dev console-data locales
jobs=$(nproc)

echo "== plain build"
cmake -S . -B build -DAPPGEN_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -LE fuzz

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DAPPGEN_TESTS=ON -DAPPGEN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE fuzz

echo "== fuzzers (short run)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DAPPGEN_SANITIZE=ON -DAPPGEN_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzzers -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz
