#!/usr/bin/env bash
# Builds and runs every test: the plain build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing_packages cmake g++ make pkg-config libgtest-dev libvterm-dev nlohmann-json3-dev clang libclang-rt-dev \
    groff man-db dpkg-dev file libpng-dev console-data locales lintian \
    openssh-server openssh-client inetutils-telnetd inetutils-telnet socat \
    emscripten nodejs chromium terser zopfli espeak-ng
# npm comes with some builds of node and apart with Debian's.
command -v npm >/dev/null || install_missing_packages npm
jobs=$(nproc)

# Runs a build folder's tests; then names every test that was skipped with
# its reason, which ctest shows only as "(Skipped)", and every test that
# failed once and passed when run again. A failed test is run once more:
# tests that start servers and browsers among a thousand others share the
# machine's processes, ports and terminals, and a fault of ours fails both
# times; the first failure's output stays in the log above its name.
run_tests() {
    local folder=$1 status=0
    shift
    mkdir -p "$folder/Testing/Temporary"
    ctest --test-dir "$folder" --output-on-failure -j"$jobs" --repeat until-pass:2 "$@" 2>&1 |
        tee "$folder/Testing/Temporary/Console.log" || status=$?
    awk '
        match($0, /Test +#[0-9]+: [^ ]+/) {
            name = substr($0, RSTART, RLENGTH); sub(/^Test +#[0-9]+: /, "", name)
            if ($0 ~ /\*\*\*/) failed[name] = 1
            else if ($0 ~ / Passed /) passed[name] = 1
        }
        END { for (name in failed) if (name in passed) print "passed only when run again: " name }
    ' "$folder/Testing/Temporary/Console.log"
    awk '
        / Skipped$/ { reading = 1; reason = ""; next }
        reading && /^\[  SKIPPED \] / {
            sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
            print "skipped: " $0 ": " (reason == "" ? "(no reason given)" : reason)
            reading = 0; next
        }
        reading { reason = reason (reason == "" ? "" : " ") $0 }
    ' "$folder/Testing/Temporary/LastTest.log"
    return "$status"
}

# A parameterised test is named by what its parameter means, never by its
# bytes, which change from build to build.
check_test_names() {
    if ctest --test-dir "$1" -N | grep -- '-byte object <'; then
        echo "these tests are named by their parameter's bytes: give its type a PrintTo" >&2
        return 1
    fi
}

echo "== the page, built with emscripten, and the unit tests under node"
npm ci --prefix web --no-audit --no-fund
web/build.sh --target page node_tests
run_tests build-web/web -L node

echo "== plain build (with the page's tests in Chromium)"
cmake -S . -B build -DAPPGEN_TESTS=ON -DAPPGEN_WERROR=ON -DAPPGEN_WEB_PAGE="$PWD/build-web/page" >/dev/null
cmake --build build -j"$jobs"
check_test_names build
run_tests build -LE fuzz

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DAPPGEN_TESTS=ON -DAPPGEN_SANITIZE=ON -DAPPGEN_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build-asan -LE fuzz

echo "== fuzzers (short run)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DAPPGEN_SANITIZE=ON -DAPPGEN_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzzers -j"$jobs"
run_tests build-fuzz -L fuzz
