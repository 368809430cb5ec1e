#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: Google Benchmark's table,
# then each figure as a ratio to its baseline from the same run, with its
# goal and verdict. Exit status 1 when a goal is missed.
#   scripts/bench.sh [benchmark options, e.g. --benchmark_filter=integrity]
# BENCH_BUILD_DIR (default build/bench) and BENCH_REPETITIONS (default 5)
# change where it builds and how often each figure is measured; the median
# counts, and the repetitions are interleaved so that a load on the machine
# falls on figure and baseline alike.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
dir=${BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSYSTEMINFO_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target bench_systeminfo

exec "$dir/bench/bench_systeminfo" \
    --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    "$@"
