#!/usr/bin/env bash
# Sets up, builds and runs the host tool on the example board. Installs and
# builds only what the tool needs (no tests): build/tool.
#   scripts/run.sh [systeminfo arguments]   (default: run --root examples/board)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh >&2
cmake -S . -B build/tool -DSYSTEMINFO_BUILD_TESTS=OFF >/dev/null
cmake --build build/tool -j "$(nproc)" >&2
if [ $# -eq 0 ]; then set -- run --root examples/board; fi
exec build/tool/tools/systeminfo/systeminfo "$@"
