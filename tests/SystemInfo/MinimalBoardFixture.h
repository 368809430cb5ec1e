// A service object on the minimal board tree, the SDK log started before it
// was made, and the process-wide record put back after.
#pragma once

#include <gtest/gtest.h>

#include "BoardTree.h"
#include "MinimalBoard.h"
#include "SavedRecord.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace systeminfotest {

class MinimalBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        testsupport::WriteMinimalBoard(board);
        si = SystemInfo::GetInstance();
    }
    void TearDown() override { delete si; }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;

private:
    testsupport::SavedRecord record_{testsupport::SavedRecord::kFreeStrings};
};

}  // namespace systeminfotest
