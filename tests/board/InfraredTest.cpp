/*
 * Checks which infrared header codes are sent before the receiver is set up, using the SDK stub's
 * call log. Each case rewrites the kernel command line and the model INI, runs SetIR and compares
 * call names, codes and the register block. A FAC_BOOT entry as in these cases selects fixed codes
 * whatever the model says; otherwise the model's four codes are sent together or not at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniAccess.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace {

// The same block is expected in every case: the boot mode and the model change only the header
// codes.
const std::vector<uint8_t> kIrRegCfg = {
    0x01, 0xBF, 0x01, 0x80, 0x7F, 0xE0, 0x22, 0x02, 0x00, 0x02, 0x20, 0x28,
    0x23, 0x14, 0xEC, 0x94, 0x11, 0x14, 0xEC, 0xC4, 0x09, 0x14, 0xEC, 0x30,
    0x02, 0x23, 0xE2, 0x60, 0x04, 0x14, 0xEC, 0xC0, 0x08, 0x14, 0xEC, 0x00,
};

// Mixes notations and sizes on purpose: 0x104 keeps only its low byte 0x04, and decimal 223 equals
// 0xDF.
const char kAllCodes[] =
    "[IR_HEADER_CODE]\nIR1HeaderCode0 = 0x104\nIR1HeaderCode1 = 0xFB\n"
    "IR2HeaderCode0 = 0x20\nIR2HeaderCode1 = 223\n";

using InfraredTest = testsupport::ServiceTest;

TEST_F(InfraredTest, HeaderCodesThenReceiverSetUp) {
    struct Case {
        const char* what;
        const char* cmdline;  // null: no /proc/cmdline
        std::string model;
        std::vector<long long> codes;  // empty: no header-code call
    } cases[] = {
        {"factory boot without the section",
         "console=ttyS0 FAC_BOOT=P:1; quiet\n",
         "[other]\nk = 1\n",
         {0x88, 0x90, 0x08, 0xF7}},
        {"factory boot overrides the model",
         "FAC_BOOT=X:1;\n",
         kAllCodes,
         {0x88, 0x90, 0x08, 0xF7}},
        {"values cut to their low byte",
         "console=ttyS0 quiet\n",
         kAllCodes,
         {0x04, 0xFB, 0x20, 0xDF}},
        {"no command line is a normal boot", nullptr, kAllCodes, {0x04, 0xFB, 0x20, 0xDF}},
        {"one code missing",
         "console=ttyS0\n",
         "[IR_HEADER_CODE]\nIR1HeaderCode0 = 1\nIR1HeaderCode1 = 2\nIR2HeaderCode0 = 3\n",
         {}},
        {"a code of -1 counts as missing",
         nullptr,
         "[IR_HEADER_CODE]\nIR1HeaderCode0 = -1\nIR1HeaderCode1 = 2\nIR2HeaderCode0 = 3\n"
         "IR2HeaderCode1 = 4\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdkstub::Reset();
        // Removes the earlier case's command line, so a null cmdline really means that the file is
        // absent.
        board.Remove("/proc");
        if (c.cmdline != nullptr) board.Write("/proc/cmdline", c.cmdline);
        board.Write("/config/model/m.ini", c.model);
        si->m_pModelIni = ini::Load("/config/model/m.ini");
        ASSERT_NE(si->m_pModelIni, nullptr);

        EXPECT_EQ(si->SetIR(), 1);

        // The header codes have to come before SetIR. When one is missing that call drops out, yet
        // SetIR still runs and the step still returns 1.
        std::vector<std::string> expectedNames;
        if (!c.codes.empty()) expectedNames.push_back("VelSystem::VelmoraIRSetHeaderCode");
        expectedNames.push_back("vapi_syscfg_fetch::SetIR");
        EXPECT_EQ(testsupport::CallNames(), expectedNames);
        if (!c.codes.empty()) {
            std::vector<long long> codes;
            for (const sdkstub::Arg& a :
                 sdkstub::Find("VelSystem::VelmoraIRSetHeaderCode")[0]->args)
                codes.push_back(a.value);
            EXPECT_EQ(codes, c.codes);
        }
        const sdkstub::Call* ir = sdkstub::Find("vapi_syscfg_fetch::SetIR").at(0);
        EXPECT_EQ(ir->args.at(0).bytes, kIrRegCfg);
        EXPECT_EQ(ir->args.at(1).value, 12000000);

        // Each round loads straight into the pointer, so the dictionary has to be freed here or it
        // would leak.
        iniparser_freedict(si->m_pModelIni);
        si->m_pModelIni = nullptr;
    }
}

TEST_F(InfraredTest, PowerupKeysOptionIsZero) {
    EXPECT_EQ(si->SetIRPowerupKeys(), 1);
    std::vector<const sdkstub::Call*> calls = sdkstub::Find("vapi_syscfg_fetch::SetIRPowerupKeys");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->args.at(0).value, 0);
}

}  // namespace
