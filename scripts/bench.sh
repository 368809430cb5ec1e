#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: Google Benchmark's table,
# then each figure as a ratio to its baseline from the same run (min and
# median over the rounds), with its goal and verdict. Exit status 1 when a
# goal is missed.
#   scripts/bench.sh [benchmark options, e.g. --benchmark_filter=integrity]
# BENCH_BUILD_DIR (default build/bench) and BENCH_ROUNDS (default 15, at
# least 15 for a verdict that holds) change where it builds and how often
# each figure is measured; the rounds are interleaved in random order, so
# that a load on the machine falls on figure and baseline alike. BENCH_CPU
# pins the run to that processor (taskset), BENCH_MIN_TIME (default 0.1)
# is the shortest a round of one figure runs, BENCH_JOBS limits the build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --bench
dir=${BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSYSTEMINFO_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${BENCH_JOBS:-$(nproc)}" --target bench_systeminfo

pin=()
if [ -n "${BENCH_CPU:-}" ]; then pin=(taskset -c "$BENCH_CPU"); fi
exec "${pin[@]}" "$dir/bench/bench_systeminfo" \
    --benchmark_repetitions="${BENCH_ROUNDS:-15}" \
    --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_enable_random_interleaving=true \
    "$@"
