#!/usr/bin/env bash
# Sets up, builds and runs the host tool on the example board.
#   scripts/run.sh [systeminfo arguments]   (default: run --root examples/board)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh >&2
scripts/build.sh host >&2
if [ $# -eq 0 ]; then set -- run --root examples/board; fi
exec build/host/tools/systeminfo/systeminfo "$@"
