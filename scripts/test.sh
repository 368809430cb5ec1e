#!/usr/bin/env bash
# Sets up, builds and runs every test: the host suite, the host tool under
# valgrind, the suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, the armhf suite under qemu-arm,
# a program built against the installed package, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --arm
jobs=$(nproc)

step() { printf '\n==== %s ====\n' "$*"; }

step "host build and tests"
scripts/build.sh host
ctest --test-dir build/host --output-on-failure -j "$jobs"

step "valgrind memcheck of the host tool on the example board"
scripts/memcheck.sh build/host

step "AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "ThreadSanitizer (concurrency tests)"
scripts/build.sh tsan
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R '^module$'

step "armhf cross build, tests under qemu-arm"
scripts/build.sh armhf
ctest --test-dir build/armhf --output-on-failure -j "$jobs"

step "a program built against the installed package"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build/host --prefix "$prefix" >/dev/null
cmake -S tests/install -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$prefix/consumer/consumer_cmake"
pc_flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs systeminfo)
# shellcheck disable=SC2086  # the flags are a word list
g++ -std=c++17 tests/install/consumer.cpp -o "$prefix/consumer_pc" $pc_flags
LD_LIBRARY_PATH="$prefix/lib" "$prefix/consumer_pc"

step "fuzz targets, 45 s each, in parallel"
scripts/fuzz.sh 45

step "all tests passed"
