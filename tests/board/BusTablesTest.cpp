// The board's GPIO table and watchdog record as the SDK receives them, byte
// for byte.
#include <gtest/gtest.h>

#include <vector>

#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdk/SysCfgTypes.h"
#include "sdkstub/Recorder.h"

namespace {

// Holds the expected values only. It is not laid out like the SDK row, so rows are compared field
// by field and not as memory.
struct Gpio {
    U32 number;
    U8 flag;
    U32 pad;
};

// The order counts, because row i of the table sent is compared with entry i here.
const std::vector<Gpio> kGpios = {
    {2, 0, 9},   {5, 1, 72},  {36, 1, 37}, {68, 0, 38},  {0, 0, 73},   {44, 0, 79},  {26, 0, 159},
    {30, 0, 71}, {69, 1, 10}, {70, 0, 70}, {71, 0, 212}, {72, 0, 209}, {73, 0, 210}, {74, 0, 211},
};

using BusTablesTest = testsupport::ServiceTest;

TEST_F(BusTablesTest, GpioTableHoldsTheFourteenRows) {
    sdkstub::Reset();
    EXPECT_EQ(si->SetGPIOCfg(), 1);
    const std::vector<const sdkstub::Call*> calls = sdkstub::Find("vapi_syscfg_fetch::SetGPIOCfg");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0]->args.size(), 2u);
    EXPECT_EQ(calls[0]->args[1].value, 14);
    // A row takes 9 bytes, 4 + 1 + 4 without padding, so 14 rows make 126.
    EXPECT_EQ(calls[0]->args[0].bytes.size(), 14u * 9);
    const std::vector<GPIOInfo_s> rows = calls[0]->args[0].AsArray<GPIOInfo_s>();
    // Guards the loop, which uses one index for both lists.
    ASSERT_EQ(rows.size(), kGpios.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].u32GpioNum, kGpios[i].number);
        EXPECT_EQ(rows[i].u8Flag, kGpios[i].flag);
        EXPECT_EQ(rows[i].u32PadNum, kGpios[i].pad);
    }
}

TEST_F(BusTablesTest, WatchdogRecordHoldsItsTwelveBytes) {
    sdkstub::Reset();
    EXPECT_EQ(si->SetWDTCfg(), 1);
    const std::vector<const sdkstub::Call*> calls = sdkstub::Find("vapi_syscfg_fetch::SetWDTCfg");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0]->args.size(), 1u);
    // The record is compared as raw bytes, length included. The extra parentheses keep the macro
    // from splitting the list at its commas.
    EXPECT_EQ(calls[0]->args[0].bytes, (std::vector<uint8_t>{0x01, 0x08, 0x30, 0x00, 0x00, 0x0A,
                                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
