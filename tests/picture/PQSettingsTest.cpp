/*
 * Checks the smaller picture settings, which SystemInfo passes to the SDK from the model INI or
 * from the shared SysIniBlock record. Each test sets the source values, calls one setter and looks
 * at the recorded call. Because the record of calls is shared, it is reset before a setter is
 * called again.
 */
#include <cstring>

#include "PictureFixture.h"

using testsupport::FatalLine;

namespace {

class PQSettingsTest : public picturetest::PictureTest {};

TEST_F(PQSettingsTest, NoiseReductionThresholdsAreTruncatedAndDefaultToZero) {
    si->m_pModelIni = Ini("/config/model/m.ini", "[panel]\n");
    si->SetPQAutoNRParam();
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetPQAutoNRParam").args.at(0).bytes,
              std::vector<uint8_t>(sizeof(VAPI_AUTO_NR_INIT_PARAM), 0));

    iniparser_freedict(si->m_pModelIni);
    sdkstub::Reset();
    si->m_pModelIni = Ini("/config/model/m.ini",
                          "[MISC_PQ_NR_CFG]\nLOW2MID_THR = 65536\nMID2LOW_THR = 70000\n"
                          "MID2HIGH_THR = 0x30\nHIGH2MID_THR = 20\nDEBUG_LEVEL = 257\n");
    EXPECT_EQ(si->SetPQAutoNRParam(), 1);
    // The expected values are what remains in the narrower fields: 70000 - 65536 = 4464 and 257 -
    // 256 = 1. LOW2MID_THR needs no line, since 65536 leaves 0, which the memset has set already.
    VAPI_AUTO_NR_INIT_PARAM expected;
    std::memset(&expected, 0, sizeof expected);
    expected.MID2LOW_THR = 4464;
    expected.MID2HIGH_THR = 0x30;
    expected.HIGH2MID_THR = 20;
    expected.DEBUG_LEVEL = 1;
    const std::vector<uint8_t> bytes = Only("vapi_syscfg_fetch::SetPQAutoNRParam").args.at(0).bytes;
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.data(), &expected, sizeof expected), 0);
}

TEST_F(PQSettingsTest, NoiseReductionWithoutModelDictionaryIsFatal) {
    // The file name is set without loading a dictionary, because the fatal message quotes it.
    si->m_pModelIniName = "/config/model/m.ini";
    EXPECT_FATAL(si->SetPQAutoNRParam(),
                 "ERROR: Load /config/model/m.ini error.\n" +
                     FatalLine("VAPI_BOOL SystemInfo::SetPQAutoNRParam()", 1668));
}

TEST_F(PQSettingsTest, CustomerFolderIsPassedOnlyWhenTheDefaultsAreOff) {
    std::strcpy(SysIniBlock.PQBinPathName, "/config/CUSTOMER_PQ_BIN/");
    // 255 shows that any value but 0 counts as on. The setter returns 1 in both cases, so the
    // recorded calls are what tells them apart.
    for (int flag : {0, 1, 255}) {
        SCOPED_TRACE(flag);
        sdkstub::Reset();
        SysIniBlock.bPQUseDefaultValue = static_cast<U8>(flag);
        EXPECT_EQ(si->SetPQCustomerMainBinFilePath(), 1);
        auto calls = sdkstub::Find("vapi_pql::SetPQCustomerBinFileFolderPath");
        if (flag == 0) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0]->args.at(0).text, "/config/CUSTOMER_PQ_BIN/");
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST_F(PQSettingsTest, FlagsAreForwardedFromTheSystemRecord) {
    // Both values are tried, as a setter that sent a constant would pass with one of them.
    for (U8 v : {0, 1}) {
        sdkstub::Reset();
        SysIniBlock.bUseCustomerScreenMuteColor = v;
        SysIniBlock.bOdBinFlags = v;
        EXPECT_EQ(si->SetUseCustomerScreenMuteColorFlag(), 1);
        EXPECT_EQ(si->SetOverDriverBinFlag(), 1);
        EXPECT_EQ(Only("vapi_syscfg_fetch::SetUseCustomerScreenMuteColorFlag").args.at(0).value, v);
        EXPECT_EQ(Only("vapi_syscfg_fetch::SetOverDriverBinFlag").args.at(0).value, v);
    }
}

}  // namespace
