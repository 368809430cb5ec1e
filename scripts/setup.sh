#!/usr/bin/env bash
# Installs what the build and the tests need, through apt-get, only when missing.
#   scripts/setup.sh          host build and tests
#   scripts/setup.sh --arm    also the armhf cross toolchain, qemu and armhf libraries
set -euo pipefail

want_arm=0
[ "${1:-}" = "--arm" ] && want_arm=1

# libclang-rt-dev holds clang's sanitizer and fuzzer runtimes, which clang
# only recommends; valgrind runs the tool under memcheck; chromium renders the
# report page in its test.
host_pkgs=(g++ cmake make pkg-config libiniparser-dev nlohmann-json3-dev libgtest-dev
           googletest libbenchmark-dev clang libclang-rt-dev valgrind chromium)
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
