// Board trees and start-up runs shared by the benchmarks.
#pragma once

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
// then the object and the SDK substitute's call log are dropped.
void StartUp();

// What one start-up reads, seen through the INI lookup watcher.
struct StartUpReads {
    std::vector<std::string> files;  // board paths of the INI files it loaded
    long long lookups = 0;           // keys it looked up
    long long bytes = 0;             // total size of those files
};
StartUpReads WatchStartUp(const testsupport::BoardTree& board);

// A PC mode file of n modes, each with every key the step reads.
std::string PcModes(long n);

// Replaces the panel INI's gamma tables by `tables` tables whose channels
// give 320 entries: lines the bare INI library loads, for a fair baseline.
void ShortGammaTables(const testsupport::BoardTree& board, int tables);

// A copy of the example board grown to what a large set carries: 128 PC
// modes, ten DLC sets and ten gamma tables in the panel INI (each channel
// given in 320 entries, so that its lines fit the bare INI library too).
std::unique_ptr<testsupport::BoardTree> LargeBoardCopy();

// Loads and frees each file with the bare INI library, as a baseline.
void LoadWithLibrary(const std::vector<std::string>& realPaths);

}  // namespace bench
