// State of the test seams that the writer, the reader and the integrity
// commands look at. Nothing in a shipped library sets it: the setters
// (Set...ForTest in AtomicFile.h, BoardRoot.h, IniReader.h, Integrity.h) are defined in
// tests/support/TestSeams.cpp, which only the tests link.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "IniReader.h"

namespace seams {

extern std::atomic<files::AtomicWriteStage> g_interrupt;
extern std::atomic<files::AtomicWriteObserver> g_observer;
extern std::atomic<files::AtomicWriteRaceHook> g_race;
extern std::atomic<ini::LoadHook> g_loadHook;
extern std::atomic<std::vector<std::string>*> g_trace;
extern std::atomic<bool> g_boardWalkOnly;

}  // namespace seams
