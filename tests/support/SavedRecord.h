// Keeps the process-wide record (SysIniBlock) for a test: the copy taken when
// made is put back when it goes.
#pragma once

#include <cstdlib>

#include "SystemInfo.h"

namespace testsupport {

class SavedRecord {
public:
    // Whether the record's strings at the end are the library's (allocated by
    // the steps the test ran, so freed first) or the test's own.
    enum Strings { kFreeStrings, kLeaveStrings };

    explicit SavedRecord(Strings strings) : strings_(strings), saved_(SysIniBlock) {}
    ~SavedRecord() {
        if (strings_ == kFreeStrings) {
            if (SysIniBlock.m_pPanelName != saved_.m_pPanelName)
                std::free(SysIniBlock.m_pPanelName);
            if (SysIniBlock.pHDCPFileName != saved_.pHDCPFileName)
                std::free(SysIniBlock.pHDCPFileName);
        }
        SysIniBlock = saved_;
    }
    SavedRecord(const SavedRecord&) = delete;
    SavedRecord& operator=(const SavedRecord&) = delete;

private:
    Strings strings_;
    SysIniBlock_t saved_;
};

}  // namespace testsupport
