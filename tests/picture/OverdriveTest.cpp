/*
 * Checks how an overdrive file is split into tables and handed to the SDK. Each test builds a file
 * from a 36-byte header and channel blocks with recognisable content, loads it through the path in
 * the model INI, and reads the tables back from the four recorded SDK calls. The header holds the
 * numbers of 2D and 3D entries and a flag byte that decides how many channels an entry has and
 * whether second tables follow. Blocks handed over stay allocated beyond the load and the object,
 * which one test checks through picture::OverdriveBlocksHandedOver.
 */
#include <cstring>

#include "PictureFixture.h"
#include "picture/Overdrive.h"

namespace {

// The order is also the one in which the loader makes its calls, and a test below compares it with
// the recorded names.
const char* const kCalls[] = {"vapi_syscfg_fetch::Set2DOverDriverTableCfg",
                              "vapi_syscfg_fetch::Set2DSecondOverDriverTableCfg",
                              "vapi_syscfg_fetch::Set3DOverDriverTableCfg",
                              "vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg"};
// The enumerators index kCalls, so both lists have to change together.
enum Block { k2DMain, k2DSecond, k3DMain, k3DSecond };

// A channel of n bytes whose content tells where it came from.
std::vector<uint8_t> Channel(size_t n, uint8_t tag) {
    std::vector<uint8_t> c(n);
    // Counts up in steps of three from the tag and wraps at 256: Channel(1056, 1) begins 1, 4, 7.
    // The tag alone tells two blocks apart.
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<uint8_t>(tag + i * 3);
    return c;
}

// Header: unused fields, then the counts and the flags at 32, 33 and 34.
std::vector<uint8_t> Header(uint8_t count2D, uint8_t count3D, uint8_t flags) {
    // The filler is not zero, so a count or flag read from the wrong offset would give a wildly
    // wrong number of tables or a wrong layout instead of passing as empty.
    std::vector<uint8_t> h(36, 0xEE);
    h[32] = count2D;
    h[33] = count3D;
    h[34] = flags;
    return h;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

class OverdriveTest : public picturetest::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // The path is the one Load writes to, so a test just has to supply the file's bytes.
        si->m_pModelIni = Ini("/config/model/m.ini", "[OD_BIN]\nOD_FILE = /config/od/od.bin\n");
    }
    VAPI_BOOL Load(const std::vector<uint8_t>& file) {
        board.WriteBytes("/config/od/od.bin", file);
        return si->LoadOverDriverBinInfo();
    }
    // Checks on the way that the table number is 0 and that the count passed to the SDK equals the
    // number of records recorded. Blocks without tables also need their call, since Only looks it
    // up.
    std::vector<OD_TABLE_t> Tables(Block b) {
        const sdkstub::Call& c = Only(kCalls[b]);
        EXPECT_EQ(c.args.at(2).value, 0);
        EXPECT_EQ(static_cast<size_t>(c.args.at(1).value), c.args.at(0).count);
        return c.args.at(0).AsArray<OD_TABLE_t>();
    }
    static std::vector<uint8_t> Part(const U8* channel, size_t n) {
        return std::vector<uint8_t>(channel, channel + n);
    }
};

// With flags 0 an entry is one channel of 1056 bytes followed by one of 272, so the file has 36 +
// 1056 + 272 = 1364 bytes. The loader repeats each block in the other two channels.
TEST_F(OverdriveTest, OneChannelTablesAreCopiedIntoAllThree) {
    std::vector<uint8_t> file = Header(1, 0, 0);
    Append(file, Channel(1056, 1));
    Append(file, Channel(272, 2));
    EXPECT_EQ(Load(file), 1);

    std::vector<std::string> names = testsupport::CallNames();
    // Four calls are made although the file has no 3D entries; those two carry a count of 0.
    EXPECT_EQ(names, std::vector<std::string>(std::begin(kCalls), std::end(kCalls)));
    std::vector<OD_TABLE_t> main = Tables(k2DMain), second = Tables(k2DSecond);
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    for (const U8* c : {main[0].u8Channel1, main[0].u8Channel2, main[0].u8Channel3})
        EXPECT_EQ(Part(c, 1056), Channel(1056, 1));
    for (const U8* c : {second[0].u8Channel1, second[0].u8Channel2, second[0].u8Channel3}) {
        EXPECT_EQ(Part(c, 272), Channel(272, 2));
        // A second table fills just the first 272 bytes of a channel; the remaining 784 stay zero.
        EXPECT_EQ(Part(c + 272, 1056 - 272), std::vector<uint8_t>(1056 - 272, 0));
    }
    EXPECT_TRUE(Tables(k3DMain).empty());
    EXPECT_TRUE(Tables(k3DSecond).empty());
}

TEST_F(OverdriveTest, ThreeChannelEntriesFollowOneAnother) {
    // Flags 1, two 2D entries and one 3D entry, each 3 x 1056 + 3 x 272 bytes.
    std::vector<uint8_t> file = Header(2, 1, 1);
    // Entries 0 and 1 are the 2D ones and entry 2 is the 3D one. The tags give each block its own
    // content: channel 1 of entry 2 is tagged 21 in the main table and 121 in the second.
    for (uint8_t entry = 0; entry < 3; ++entry) {
        for (uint8_t ch = 0; ch < 3; ++ch) Append(file, Channel(1056, 10 * entry + ch));
        for (uint8_t ch = 0; ch < 3; ++ch) Append(file, Channel(272, 100 + 10 * entry + ch));
    }
    Load(file);
    std::vector<OD_TABLE_t> main2D = Tables(k2DMain), second2D = Tables(k2DSecond);
    std::vector<OD_TABLE_t> main3D = Tables(k3DMain), second3D = Tables(k3DSecond);
    ASSERT_EQ(main2D.size(), 2u);
    ASSERT_EQ(main3D.size(), 1u);
    // Puts the tables back into file order, so one loop can compare them with the tags they were
    // written with.
    const OD_TABLE_t* mains[] = {&main2D[0], &main2D[1], &main3D[0]};
    const OD_TABLE_t* seconds[] = {&second2D[0], &second2D[1], &second3D[0]};
    for (uint8_t entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(int(entry));
        const U8* m[] = {mains[entry]->u8Channel1, mains[entry]->u8Channel2,
                         mains[entry]->u8Channel3};
        const U8* s[] = {seconds[entry]->u8Channel1, seconds[entry]->u8Channel2,
                         seconds[entry]->u8Channel3};
        for (uint8_t ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(Part(m[ch], 1056), Channel(1056, 10 * entry + ch));
            EXPECT_EQ(Part(s[ch], 272), Channel(272, 100 + 10 * entry + ch));
        }
    }
}

TEST_F(OverdriveTest, FlagBitsAboveZeroMeanNoSecondTables) {
    // Both values have bit 0 clear and a higher bit set. An entry is then a single main channel,
    // and the next one starts 1056 bytes on.
    for (uint8_t flags : {2, 0x80}) {
        SCOPED_TRACE(int(flags));
        sdkstub::Reset();
        std::vector<uint8_t> file = Header(2, 0, flags);
        Append(file, Channel(1056, 1));
        Append(file, Channel(1056, 2));  // straight after: no second table between
        Load(file);
        std::vector<OD_TABLE_t> main = Tables(k2DMain), second = Tables(k2DSecond);
        ASSERT_EQ(main.size(), 2u);
        EXPECT_EQ(Part(main[1].u8Channel3, 1056), Channel(1056, 2));
        // The second tables are still sent with the count from the header, but filled with zeros.
        ASSERT_EQ(second.size(), 2u);
        const std::vector<uint8_t> zero(sizeof(OD_TABLE_t), 0);
        EXPECT_EQ(Part(second[0].u8Channel1, sizeof(OD_TABLE_t)), zero);
        EXPECT_EQ(Part(second[1].u8Channel1, sizeof(OD_TABLE_t)), zero);
    }
}

// The header promises two 2D entries and one 3D entry, while the data ends 100 bytes into the
// first second table. The counts sent follow the header, so the SDK gets tables for entries that
// the file never reached.
TEST_F(OverdriveTest, ShortFileLeavesMissingTablesZeroWithTheHeaderCounts) {
    std::vector<uint8_t> file = Header(2, 1, 0);
    Append(file, Channel(1056, 1));
    Append(file, Channel(100, 2));  // the second table of entry 0 is cut short
    Load(file);
    std::vector<OD_TABLE_t> main = Tables(k2DMain), second = Tables(k2DSecond);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(Part(main[0].u8Channel2, 1056), Channel(1056, 1));
    EXPECT_EQ(Part(second[0].u8Channel1, 100), Channel(100, 2));  // what arrived stays
    // The copy into the other channels happens for a complete block only: main channel 2 above is
    // filled, this one is not.
    EXPECT_EQ(Part(second[0].u8Channel2, 272), std::vector<uint8_t>(272, 0));
    EXPECT_EQ(Part(main[1].u8Channel1, sizeof(OD_TABLE_t)),
              std::vector<uint8_t>(sizeof(OD_TABLE_t), 0));
    EXPECT_EQ(Tables(k3DMain).size(), 1u);

    // A header cut short counts no tables.
    sdkstub::Reset();
    // Twenty bytes end before the counts at 32 and 33, so these must not be taken from whatever
    // the header buffer holds.
    Load(std::vector<uint8_t>(20, 0x11));
    for (Block b : {k2DMain, k2DSecond, k3DMain, k3DSecond}) EXPECT_TRUE(Tables(b).empty());
}

TEST_F(OverdriveTest, BlocksHandedOverOutliveASecondLoadAndTheObject) {
    // The SDK may keep the pointers it was given: a second load and the
    // object's end must leave every block as it was handed over (a freed
    // block is a use after free under the address sanitizer).
    const size_t before = picture::OverdriveBlocksHandedOver().size();
    std::vector<uint8_t> file = Header(1, 1, 2);
    Append(file, Channel(1056, 1));
    Append(file, Channel(1056, 2));
    Load(file);
    // This is a copy of the table's contents, taken before the second load, so it can serve as the
    // reference later.
    std::vector<OD_TABLE_t> sent = Tables(k3DMain);
    std::vector<uint8_t> other = Header(1, 1, 2);
    Append(other, Channel(1056, 7));
    Append(other, Channel(1056, 8));
    Load(other);
    delete si;
    // Fetches a new object at once, so the fixture isn't left with a pointer to the deleted one.
    si = SystemInfo::GetInstance();

    const std::vector<const OD_TABLE_t*> blocks = picture::OverdriveBlocksHandedOver();
    // Two loads add four blocks each, in the order of kCalls: before + 2 is the 3D main table of
    // the first load, and before + 4 the 2D main table of the second.
    ASSERT_EQ(blocks.size(), before + 8);
    const OD_TABLE_t* first3D = blocks[before + 2];
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::memcmp(first3D, &sent[0], sizeof(OD_TABLE_t)), 0);
    EXPECT_EQ(Part(blocks[before + 4]->u8Channel1, 1056), Channel(1056, 7));
}

// A missing name gives 0, but a name without a file gives 1 and still makes no SDK call. The gamma
// loader differs there: it hands on a zero table.
TEST_F(OverdriveTest, NoFileNameOrNoFileCallsNothing) {
    struct Row {
        const char* model;  // null: the path names no file
        VAPI_BOOL result;
        const char* output;
    } rows[] = {
        {"[OD_BIN]\n", 0, "pOverDriverBinIniName = (null)Can't open OverDriver bin file!\n"},
        {"[OD_BIN]\nOD_FILE = \"\"\n", 0,
         "pOverDriverBinIniName = Can't open OverDriver bin file!\n"},
        {"[OD_BIN]\nOD_FILE = /config/od/none.bin\n", 1,
         "pOverDriverBinIniName = /config/od/none.binOverDriver Bin file open error\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        // The pointer holds the dictionary from SetUp or from the row before, and the next line
        // overwrites it.
        iniparser_freedict(si->m_pModelIni);
        si->m_pModelIni = Ini("/config/model/m.ini", r.model);
        sdkstub::Reset();
        testing::internal::CaptureStdout();
        const VAPI_BOOL result = si->LoadOverDriverBinInfo();
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.output);
        EXPECT_EQ(result, r.result);
        EXPECT_TRUE(sdkstub::Calls().empty());
    }
}

}  // namespace
