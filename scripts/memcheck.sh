#!/usr/bin/env bash
# Runs the host tool under valgrind memcheck on a copy of the example board:
# the start-up configuration, the integrity check and a module parameter.
# Fails on any memory error, on anything definitely or indirectly lost, and
# when a command does not succeed.
#   scripts/memcheck.sh [build-dir]     (default build/host)
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-build/host}/tools/systeminfo/systeminfo
board=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$board" "$log"' EXIT
cp -r examples/board/. "$board"

memcheck() {
    printf 'memcheck: systeminfo %s\n' "$*"
    valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
        --errors-for-leak-kinds=definite,indirect "$tool" "$@" >/dev/null 2>"$log" ||
        { cat "$log" >&2; echo "memcheck: systeminfo $1 failed" >&2; exit 1; }
}

memcheck run --root "$board"
memcheck check --root "$board"
memcheck param --root "$board" --type int power:PowerOnMode
memcheck param --root "$board" --type bytes audio:EqBands
