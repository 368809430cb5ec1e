// The setters of the library's test seams: here, so that no shipped library
// carries them (src/SystemInfo/TestSeams.h holds the state they set).
#include "TestSeams.h"

#include "integrity/Integrity.h"

void SetAtomicWriteInterruptForTest(AtomicWriteStage stage) { seams::g_interrupt = stage; }
void SetAtomicWriteObserverForTest(AtomicWriteObserver observer) { seams::g_observer = observer; }
void SetAtomicWriteRaceHookForTest(AtomicWriteRaceHook hook) { seams::g_race = hook; }

namespace ini {
void SetLoadHookForTest(LoadHook hook) { seams::g_loadHook.store(hook); }
}  // namespace ini

namespace integrity {
void SetCommandTraceForTest(std::vector<std::string>* trace) { seams::g_trace = trace; }
}  // namespace integrity
