#include "TestSeams.h"

namespace seams {

std::atomic<AtomicWriteStage> g_interrupt{AtomicWriteStage::kNone};
std::atomic<AtomicWriteObserver> g_observer{nullptr};
std::atomic<AtomicWriteRaceHook> g_race{nullptr};
std::atomic<ini::LoadHook> g_loadHook{nullptr};
std::atomic<std::vector<std::string>*> g_trace{nullptr};

}  // namespace seams
