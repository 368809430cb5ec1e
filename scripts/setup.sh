#!/usr/bin/env bash
# Installs what the build needs, through apt-get, only when missing.
#   scripts/setup.sh          building and running the tool (scripts/run.sh)
#   scripts/setup.sh --arm    also the armhf cross toolchain, qemu and armhf libraries
#   scripts/setup.sh --test   everything the test command needs (scripts/test.sh)
#   scripts/setup.sh --bench  building and running the benchmarks (scripts/bench.sh)
set -euo pipefail

want_arm=0 want_test=0 want_bench=0
case ${1:-} in
    --arm) want_arm=1 ;;
    --test) want_arm=1 want_test=1 want_bench=1 ;;
    --bench) want_bench=1 ;;
    '') ;;
    *) echo "usage: scripts/setup.sh [--arm|--test|--bench]" >&2; exit 2 ;;
esac

# libcli11-dev (header only) parses the tool's command line; libcpp-httplib-dev
# (used header only) is the HTTP server of systeminfo serve, found by
# pkg-config.
build_pkgs=(g++ cmake make libiniparser-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev
            pkg-config)
# libclang-rt-dev holds clang's sanitizer and fuzzer runtimes, which clang
# only recommends; valgrind runs the tool under memcheck; chromium renders the
# report page in its test; pkg-config builds the pkg-config consumer; eslint
# lints the serve page's script; abigail-tools holds the library's ABI to
# abi/; debhelper, dpkg-dev, fakeroot and lintian build and check the Debian
# packages; bash-completion's loader finds the installed completion; man-db
# reads the manual page in its test; python3-jsonschema validates the example
# board against the key reference's schemas; dosfstools and mtools make and
# fill the FAT image whose files stand for the stick in the test of
# systeminfo usb.
test_pkgs=(libgtest-dev googletest libbenchmark-dev clang libclang-rt-dev valgrind chromium eslint
           pkg-config abigail-tools debhelper dpkg-dev fakeroot lintian bash-completion man-db
           python3-jsonschema dosfstools mtools)
# The benchmarks (built by the test build too) hold some figures against
# inih: a plain INI parser and a small C program using it; the serve page's
# edit is timed in headless Chromium.
bench_pkgs=(libbenchmark-dev libinih-dev pkg-config chromium)
arm_pkgs=(g++-arm-linux-gnueabihf qemu-user libiniparser-dev:armhf libgtest-dev:armhf)

missing() {
    local p out=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
    done
    echo "${out[@]:-}"
}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

updated=0
install() {
    [ -n "$*" ] || return 0
    if [ $updated = 0 ]; then as_root apt-get update -qq; updated=1; fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

host_pkgs=("${build_pkgs[@]}")
if [ $want_test = 1 ]; then host_pkgs+=("${test_pkgs[@]}"); fi
if [ $want_bench = 1 ]; then host_pkgs+=("${bench_pkgs[@]}"); fi
# shellcheck disable=SC2046
install $(missing "${host_pkgs[@]}")

if [ $want_arm = 1 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx armhf; then
        as_root dpkg --add-architecture armhf
        updated=0
    fi
    # shellcheck disable=SC2046
    install $(missing "${arm_pkgs[@]}")
fi
