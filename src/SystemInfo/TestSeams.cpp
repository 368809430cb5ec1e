/*
 * Holds the storage behind the test seams, each an atomic that starts idle: stage kNone, null
 * pointers, a false flag.
 */
#include "TestSeams.h"

namespace seams {

std::atomic<files::AtomicWriteStage> g_interrupt{files::AtomicWriteStage::kNone};
std::atomic<files::AtomicWriteObserver> g_observer{nullptr};
std::atomic<files::AtomicWriteRaceHook> g_race{nullptr};
std::atomic<ini::LoadHook> g_loadHook{nullptr};
std::atomic<std::vector<std::string>*> g_trace{nullptr};
std::atomic<bool> g_boardWalkOnly{false};

}  // namespace seams
