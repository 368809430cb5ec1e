#!/usr/bin/env bash
# Writes the ABI baseline of the shared library of a host build (with debug
# information, e.g. scripts/build.sh host) into abi/: the README's release
# steps say when.
#   scripts/abi-baseline.sh [BUILD]   (default build/host)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
lib=$build/libsysteminfo.so
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
out=abi/$soname.$(uname -m).abi
mkdir -p abi
abidw --headers-dir include --drop-private-types --no-show-locs --no-corpus-path \
    --out-file "$out" "$lib"
echo "$out"
