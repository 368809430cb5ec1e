// A service object beside a temporary board tree, with the picture
// dictionaries loaded by hand and freed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "OnlyCall.h"
#include "SavedRecord.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace picturetest {

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        si = SystemInfo::GetInstance();
        sdkstub::Reset();  // the log starts after the compile flags
    }
    void TearDown() override {
        for (dictionary** d :
             {&si->m_pPanelIni, &si->m_pBoardIni, &si->m_pDlcIni, &si->m_pColorMatrixIni}) {
            if (*d != nullptr) iniparser_freedict(*d);
            *d = nullptr;
        }
        delete si;  // frees the model dictionary
    }

    // Writes an INI file into the board tree and loads it.
    dictionary* Ini(const std::string& path, const std::string& text) {
        board.Write(path, text);
        dictionary* d = ini::Load(path.c_str());
        EXPECT_NE(d, nullptr) << path;
        return d;
    }

    const sdkstub::Call& Only(const std::string& name) { return testsupport::OnlyCall(name); }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;

private:
    testsupport::SavedRecord record_{testsupport::SavedRecord::kLeaveStrings};
};

}  // namespace picturetest
