// Whole programs as figures: a child run to its end with its output dropped.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

// Runs argv[0] (a path) with stdout and stderr on /dev/null and waits for
// it: its exit status, or -1 when it could not start or did not exit.
// peakBytes, when given, gets the child's own peak resident size (it is
// run by a small helper, whose size is all it inherits).
int Spawn(const std::vector<std::string>& argv, long* peakBytes = nullptr);

// Each round of state: one Spawn(argv), which must end with status; an
// error on the figure when it does not, or when argv[0] is empty (the
// program was not built).
void SpawnEach(benchmark::State& state, const std::vector<std::string>& argv, int status = 0);

}  // namespace bench
