#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<flavour>.
#   scripts/build.sh [host|asan|tsan|armhf]
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-host}
jobs=$(nproc)
dir=build/$flavour
case $flavour in
    host)  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan)  opts=(-DCMAKE_BUILD_TYPE=Debug -DSYSTEMINFO_SANITIZE=address,undefined) ;;
    tsan)  opts=(-DCMAKE_BUILD_TYPE=Debug -DSYSTEMINFO_SANITIZE=thread) ;;
    armhf) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake") ;;
    *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" "${opts[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
