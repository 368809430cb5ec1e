// Where the configuration takes the gamma and overdrive tables from, as the
// model INI's flags choose, through the whole start-up sequence.
#include <cstdio>

#include "MinimalBoard.h"
#include "PictureFixture.h"

using testsupport::FatalLine;

namespace {

class PictureSourcesTest : public picturetest::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        testsupport::WriteMinimalBoard(board);
        board.Write(
            "/config/panel/p.ini",
            board.Read("/config/panel/p.ini") +
                "[gamma_table_0]\nparameter_r = {1}\nparameter_g = {2}\nparameter_b = {3}\n");
        board.WriteBytes("/config/gamma/g.bin", std::vector<uint8_t>(sizeof(GAMMA_TABLE_t), 0x5A));
        // One one-channel 2D table, no second tables (flags 2).
        std::vector<uint8_t> od(36, 0);
        od[32] = 1;
        od[34] = 2;
        od.resize(36 + sizeof(OD_TABLE_t::u8Channel1), 0x33);
        board.WriteBytes("/config/od/od.bin", od);
    }
};

TEST_F(PictureSourcesTest, FlagsOfTheModelChooseTheSources) {
    const std::string files =
        "[GAMMA_BIN]\ngammabinfileTotle = 0\ngammabinfileIndex = 0\n"
        "GAMMA_FILE_0 = /config/gamma/g.bin\n"
        "[OD_BIN]\nOD_FILE = /config/od/od.bin\n";
    struct Row {
        const char* flags;
        int gammaCurrent;  // the table number the SDK is told
        U8 gammaFill;      // red entry 0 of the table passed: 1 from the INI, 0x5A from the file
        bool overdrive;
    } rows[] = {
        // Missing flags count as set: the binary files are read.
        {"", 0, 0x5A, true},
        {"[GAMMA_BIN]\nbGammaBinFlags = 0\n[panel]\ngammaTableNo = 2\n[OD_BIN]\nbOdBinFlags = 0\n",
         2, 1, false},
        {"[GAMMA_BIN]\nbGammaBinFlags = 1\n[panel]\ngammaTableNo = 2\n[OD_BIN]\nbOdBinFlags = 7\n",
         0, 0x5A, true},
    };
    const std::string model = board.Read("/config/model/m.ini");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        board.Write("/config/model/m.ini", model + files + r.flags);
        sdkstub::Reset();
        ASSERT_EQ(si->SetSystemInfo(), 1);

        const sdkstub::Call& gamma = Only("vapi_syscfg_fetch::SetGammaTableCfg");
        EXPECT_EQ(gamma.args.at(1).value, 1);
        EXPECT_EQ(gamma.args.at(2).value, r.gammaCurrent);
        EXPECT_EQ(gamma.args.at(0).AsArray<GAMMA_TABLE_t>().at(0).u8RedTable[0], r.gammaFill);
        EXPECT_EQ(Only("vapi_syscfg_fetch::SetOverDriverBinFlag").args.at(0).value, r.overdrive);
        EXPECT_EQ(sdkstub::Find("vapi_syscfg_fetch::Set2DOverDriverTableCfg").size(),
                  r.overdrive ? 1u : 0u);
    }
}

TEST_F(PictureSourcesTest, IniTablesWithoutATableNumberStopTheConfiguration) {
    board.Write("/config/model/m.ini",
                board.Read("/config/model/m.ini") + "[GAMMA_BIN]\nbGammaBinFlags = 0\n");
    EXPECT_FATAL(si->SetSystemInfo(),
                 "WRONG GAMMA TABLE NO FROM INI FILE\n" +
                     FatalLine("VAPI_BOOL SystemInfo::SetGammaTableCfg(int)", 1883));
}

}  // namespace
