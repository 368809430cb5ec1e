// Fixtures with a service object on a temporary board tree.
#pragma once

#include <gtest/gtest.h>
#include <iniparser/iniparser.h>

#include <string>

#include "BoardTree.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace testsupport {

// The SDK log is cleared before the object is made, so it holds the
// constructor's calls too.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
    }
    void TearDown() override { delete si; }  // frees the model dictionary

    // Writes the model INI and loads it as the model dictionary, in place of
    // any loaded before.
    void UseModel(const std::string& text) {
        if (si->m_pModelIni != nullptr) iniparser_freedict(si->m_pModelIni);
        board.Write("/config/model/m.ini", text);
        si->m_pModelIni = ini::Load("/config/model/m.ini");
        ASSERT_NE(si->m_pModelIni, nullptr);
    }

    BoardTree board;
    SystemInfo* si = nullptr;
};

// For tests of single configuration steps: the object is made before the log
// is cleared, so the log holds only what the test runs, and the dictionaries
// the steps loaded are freed after the test.
class StepTest : public ServiceTest {
protected:
    void SetUp() override {
        si = SystemInfo::GetInstance();
        sdkstub::Reset();
    }
    void TearDown() override {
        si->FreeIniFile();
        ServiceTest::TearDown();
    }
};

}  // namespace testsupport
