#!/usr/bin/env bash
# The shared library's ABI against its baseline in abi/ (abidw of the
# release, named by soname and machine): any change fails, until the
# baseline moves with it; a change that breaks the ABI also moves the soname,
# which names another baseline (README, release steps).
#   abi-test.sh SOURCE_DIR LIBRARY
set -euo pipefail
src=$1 lib=$2
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
baseline=$src/abi/$soname.$(uname -m).abi
if [ ! -f "$baseline" ]; then
    echo "abi-test: no baseline $baseline for soname $soname: a new soname needs one (scripts/abi-baseline.sh)" >&2
    exit 1
fi
status=0
abidiff --headers-dir2 "$src/include" "$baseline" "$lib" || status=$?
if [ $status -ne 0 ]; then
    if [ $((status & 8)) -ne 0 ]; then
        echo "abi-test: incompatible ABI change against $baseline: move the soname (major version) and write its baseline" >&2
    elif [ $((status & 4)) -ne 0 ]; then
        echo "abi-test: ABI changed against $baseline: write the baseline anew (scripts/abi-baseline.sh) if the change is meant" >&2
    else
        echo "abi-test: abidiff failed ($status)" >&2
    fi
    exit 1
fi
echo "abi-test: $soname matches $baseline"
