// The setters of the library's test seams: here, so that no shipped library
// carries them (src/SystemInfo/TestSeams.h holds the state they set).
#include "TestSeams.h"

#include "BoardRoot.h"

#include "integrity/Integrity.h"

void files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage stage) {
    seams::g_interrupt = stage;
}
void files::SetAtomicWriteObserverForTest(files::AtomicWriteObserver observer) {
    seams::g_observer = observer;
}
void files::SetAtomicWriteRaceHookForTest(files::AtomicWriteRaceHook hook) { seams::g_race = hook; }
void files::SetBoardWalkOnlyForTest(bool on) { seams::g_boardWalkOnly = on; }

namespace ini {
void SetLoadHookForTest(LoadHook hook) { seams::g_loadHook.store(hook); }
}  // namespace ini

namespace integrity {
void SetCommandTraceForTest(std::vector<std::string>* trace) { seams::g_trace = trace; }
}  // namespace integrity
