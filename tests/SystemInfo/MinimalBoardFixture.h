// A service object on the minimal board tree, the SDK log started before it
// was made, and the process-wide record put back (its strings freed) after.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardTree.h"
#include "MinimalBoard.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace systeminfotest {

class MinimalBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = SysIniBlock;
        sdkstub::Reset();
        testsupport::WriteMinimalBoard(board);
        si = SystemInfo::GetInstance();
    }
    void TearDown() override {
        std::free(SysIniBlock.m_pPanelName);
        std::free(SysIniBlock.pHDCPFileName);
        SysIniBlock = saved_;
        delete si;
    }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;

private:
    SysIniBlock_t saved_;
};

}  // namespace systeminfotest
