// Board trees, start-up runs and the bare baselines shared by the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardTree.h"

namespace bench {

// A copy of the example board in a temporary directory; the board root
// points at it while the object lives.
std::unique_ptr<testsupport::BoardTree> ExampleBoardCopy();

// Clears the SDK substitute's call log and stops it describing records in
// JSON: a real SDK only copies them, so that cost is not the library's.
void QuietSdk();

// One start-up on a fresh service object, as a set boots: SetSystemInfo,
// then the object and the SDK substitute's call log are dropped (the log
// with the timing of state paused).
void StartUp(benchmark::State* state = nullptr);

// The same with the start-up check, which runs once per start after the set
// is loaded: LoadIniFile, CheckIniCS, then SetSystemInfo (which loads the
// set again: the public calls give no way to configure from the loaded set).
void StartUpWithCheck(benchmark::State* state = nullptr);

// What one start-up reads, seen through the INI lookup watcher.
struct StartUpReads {
    std::vector<std::string> files;  // board paths of the INI files it loaded
    long long lookups = 0;           // keys it looked up
    long long bytes = 0;             // total size of those files
};
StartUpReads WatchStartUp(const testsupport::BoardTree& board);

// A PC mode file of n modes, each with every key the step reads.
std::string PcModes(long n);

// Replaces the panel INI's gamma tables by `tables` tables of `entries`
// entries per channel.
void WriteGammaTables(const testsupport::BoardTree& board, int tables, int entries);

// A copy of the example board grown to what a large set carries: 128 PC
// modes, ten DLC sets and ten full gamma tables (386 entries a channel) in
// the panel INI, which the start-up parses (GAMMA_BIN:bGammaBinFlags = 0).
std::unique_ptr<testsupport::BoardTree> LargeBoardCopy();

// The example board at `units` times its size: 16 x units PC modes (all
// read) and every INI file of the set followed by units sections of 64 keys
// that nothing reads.
std::unique_ptr<testsupport::BoardTree> ScaledBoardCopy(int units);

// The bare baseline of a start-up: the INI files it loads, from a copy of
// the board in which every line too long for the bare INI library (1023
// characters: the gamma channels) is cut to the list items that fit, so
// that the library reads each file whole. Skips the benchmark with an
// error if a file still does not load.
class BareLoad {
public:
    BareLoad(const testsupport::BoardTree& board, benchmark::State& state);
    ~BareLoad();
    void Run() const;

private:
    std::unique_ptr<testsupport::BoardTree> copy_;
    std::vector<std::string> paths_;
};

// Loads and frees each file with the bare INI library.
void LoadWithLibrary(const std::vector<std::string>& realPaths);

}  // namespace bench
