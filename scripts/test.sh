#!/usr/bin/env bash
# Sets up, builds and runs every test: the host suite, the host tool under
# valgrind, the suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, the armhf suite under qemu-arm,
# the installed package used by programs outside the tree (host and armhf),
# builds against a stand-in vendor SDK (host and armhf), the Debian packages,
# and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test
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

step "the installed package: tool, CMake and pkg-config consumers, example (host, armhf)"
tests/install/check.sh package build/host
tests/install/check.sh package build/armhf "$PWD/cmake/armhf-toolchain.cmake"

step "against a stand-in vendor SDK made from the substitutes (host, armhf)"
tests/install/check.sh vendor-sdk build/host build/vendor-host
tests/install/check.sh vendor-sdk build/armhf build/vendor-armhf "$PWD/cmake/armhf-toolchain.cmake"

step "Debian packages: built from a copy, lintian, installed, the README's session and consumers"
tests/install/debian.sh

step "fuzz targets, 45 s each, in parallel"
scripts/fuzz.sh 45

step "all tests passed"
