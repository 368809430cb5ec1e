/*
 * Exercises the checksum trailer of INI files, first as pure arithmetic and pattern matching on
 * byte buffers, then through refresh and check on real files in a temporary board tree. The file
 * tests share one path: write content, refresh it, compare the exact bytes left on disk, and check
 * again. The sum covers what stands before the last 12 bytes, and the final four of those hold it
 * as upper-case hex digits. Expected values are mostly spelled out as literals, so a change to the
 * file format shows up as a byte difference.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "sdkstub/Recorder.h"

namespace {

// Views the string's own bytes without copying, so the pointer is good only while the string
// lives. A temporary made from a literal lasts until the end of the full expression, which covers
// the call it is passed to.
const U8* Bytes(const std::string& s) { return reinterpret_cast<const U8*>(s.data()); }

class ChecksumTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
    }
    void TearDown() override {
        // The interrupt is set through a free function, not on the fixture, so it is cleared here
        // too: a test that returns early must not leave it armed for the next one.
        files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
        delete si;
    }
    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

TEST_F(ChecksumTest, SumResetsAtFFFFInsteadOfWrapping) {
    EXPECT_EQ(si->CalculateSimpleCS(Bytes("abc"), 3), 0x0126);
    EXPECT_EQ(si->CalculateSimpleCS(Bytes("[panel]\nx = 1\n"), 14), 0x0402);
    // At 256 bytes the sum is 0xFF00; the 257th brings it to exactly 0xFFFF, which becomes 0, and
    // the 258th starts again at 0x00FF. Plain 16-bit wrapping would give 0xFFFF and 0x00FE
    // instead.
    std::string ff(258, '\xFF');
    EXPECT_EQ(si->CalculateSimpleCS(Bytes(ff), 257), 0x0000);  // 255 * 257 = 0xFFFF
    EXPECT_EQ(si->CalculateSimpleCS(Bytes(ff), 258), 0x00FF);
    EXPECT_EQ(si->CalculateSimpleCS(Bytes(ff), 256), 0xFF00);
    EXPECT_EQ(si->CalculateSimpleCS(Bytes("abc"), 0), 0);
    // A negative length counts as no bytes rather than being converted to a huge unsigned size.
    EXPECT_EQ(si->CalculateSimpleCS(Bytes("abc"), -1), 0);
}

// Three characters, "#@C", decide the match, so a length of 3 is enough at position 0 but not at
// position 1. Four leading characters still match, five do not, and a lower-case c fails.
TEST_F(ChecksumTest, PatternAtPositionsZeroToFourOnly) {
    struct Row {
        std::string tail;
        unsigned long length;
        VAPI_BOOL found;
    } rows[] = {
        {"#@CRC=0x0402", 12, 1}, {"x#@CRC=0x040", 12, 1}, {"xxxx#@CRC=0x", 12, 1},
        {"xxxxx#@CRC=0", 12, 0}, {"#@c_RC=0x040", 12, 0}, {"#@CRC=0x0402", 0, 0},
        {"#@CRC=0x0402", 3, 1},  {"x#@CRC=0x040", 3, 0},  // nothing beyond the length is read
    };
    for (const Row& r : rows)
        EXPECT_EQ(si->CheckPattern(Bytes(r.tail), r.length), r.found) << r.tail << " " << r.length;
}

TEST_F(ChecksumTest, RefreshAppendsTrailerThenOnlyReplacesItsDigits) {
    board.Write("/config/p.ini", "[panel]\nx = 1\n");
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 0);
    EXPECT_EQ(si->iniparser_UpdateCS("/config/p.ini"), 1);
    std::string once = board.Read("/config/p.ini");
    EXPECT_EQ(once, "[panel]\nx = 1\n#@CRC=0x0402");
    EXPECT_EQ(once.size(), 26u);
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 1);

    // A second refresh must find the existing trailer and leave it out of the sum; otherwise the
    // file would grow by 12 bytes or change its digits each time.
    EXPECT_EQ(si->iniparser_UpdateCS("/config/p.ini"), 1);
    EXPECT_EQ(board.Read("/config/p.ini"), once);

    // Changing '1' to '2' raises the sum by one, from 0x0402 to 0x0403, while the old trailer
    // still carries the former value.
    board.Write("/config/p.ini", "[panel]\nx = 2\n#@CRC=0x0402");
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 0);
    EXPECT_EQ(si->iniparser_UpdateCS("/config/p.ini"), 1);
    EXPECT_EQ(board.Read("/config/p.ini"), "[panel]\nx = 2\n#@CRC=0x0403");
}

// After a last line without its line break the trailer gets a line of its
// own (the sum covers the break): appended to "[t]" it would end the section
// line, appended to a quoted value it would join the value.
TEST_F(ChecksumTest, RefreshPutsTheTrailerOnALineOfItsOwn) {
    for (const char* last : {"[t]", "j = 'x"}) {
        const std::string text = std::string("[panel]\nx = 1\n") + last;
        board.Write("/config/p.ini", text);
        dictionary* before = ini::Load("/config/p.ini");
        EXPECT_EQ(si->iniparser_UpdateCS("/config/p.ini"), 1);
        EXPECT_EQ(
            board.Read("/config/p.ini"),
            text + "\n" + trailer::Text(trailer::Checksum((text + "\n").data(), text.size() + 1)));
        EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 1);
        dictionary* after = ini::Load("/config/p.ini");
        ASSERT_NE(after, nullptr) << last;
        // The entry counts must agree before the loop, which indexes both dictionaries by the
        // count of the second.
        ASSERT_EQ(after->n, before->n) << last;
        for (int i = 0; i < after->n; ++i) {
            // EXPECT_STREQ takes two null pointers as equal, so an entry without a value can be
            // compared as well.
            EXPECT_STREQ(after->key[i], before->key[i]);
            EXPECT_STREQ(after->val[i], before->val[i]);
        }
        iniparser_freedict(before);
        iniparser_freedict(after);
    }
}

// A file needs at least 13 bytes. A lone "#@CRC=0x0000" is refused although the sum of zero bytes
// is 0. The 13 letters sum to 0x053B, and the added line break (10) makes 0x0545.
TEST_F(ChecksumTest, ShortAndMissingFilesFailAndStayAsTheyAre) {
    struct Row {
        const char* content;
        const char* afterRefresh;  // null: refresh fails, file untouched
    } rows[] = {
        {"", nullptr},
        {"#@CRC=0x0000", nullptr},
        {"abcdefghijkl", nullptr},
        {"abcdefghijklm", "abcdefghijklm\n#@CRC=0x0545"},
    };
    for (const Row& r : rows) {
        board.Write("/config/s.ini", r.content);
        EXPECT_EQ(si->iniparser_CheckCS("/config/s.ini"), 0) << r.content;
        EXPECT_EQ(si->iniparser_UpdateCS("/config/s.ini"), r.afterRefresh ? 1 : 0) << r.content;
        EXPECT_EQ(board.Read("/config/s.ini"), r.afterRefresh ? r.afterRefresh : r.content);
    }
    EXPECT_EQ(si->iniparser_CheckCS("/config/none.ini"), 0);
    EXPECT_EQ(si->iniparser_UpdateCS("/config/none.ini"), 0);
    // A refresh of a missing file must not create it.
    EXPECT_FALSE(board.Exists("/config/none.ini"));
}

// The stored digits equal the sum as a number but differ in case, and that alone fails the check.
// As a marker is already present, the refresh replaces the digits in place and adds no line break
// after the z.
TEST_F(ChecksumTest, LowerCaseDigitsFailAndAreReplaced) {
    // "[panel]\nx = 1\nz" sums to 0x047C.
    board.Write("/config/p.ini", "[panel]\nx = 1\nz#@CRC=0x047c");
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 0);
    EXPECT_EQ(si->iniparser_UpdateCS("/config/p.ini"), 1);
    EXPECT_EQ(board.Read("/config/p.ini"), "[panel]\nx = 1\nz#@CRC=0x047C");
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 1);
}

TEST_F(ChecksumTest, MarkerOffTheTailStartStillTakesTheLastFourBytes) {
    // "#@C" at position 2 of the last 12 bytes: the value is read from the
    // last four ("0x04"), the sum covers the 14 bytes before the tail.
    board.Write("/config/p.ini", "[panel]\nx = 1\nab#@CRC=0x04");
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 0);
    EXPECT_EQ(si->iniparser_UpdateCS("/config/p.ini"), 1);
    EXPECT_EQ(board.Read("/config/p.ini"), "[panel]\nx = 1\nab#@CRC=0402");
    EXPECT_EQ(si->iniparser_CheckCS("/config/p.ini"), 1);
}

// 70000 bytes do not fit one 65536-byte block, so the sum has to carry over from one read to the
// next.
TEST_F(ChecksumTest, LargeFileSummedAcrossReadBlocks) {
    std::mt19937 rng(7);
    std::vector<uint8_t> content(70000);
    for (uint8_t& b : content) b = static_cast<uint8_t>(rng());
    content.back() = '\n';  // the trailer goes right after it
    board.WriteBytes("/config/big.ini", content);
    ASSERT_EQ(si->iniparser_UpdateCS("/config/big.ini"), 1);
    std::string bytes = board.Read("/config/big.ini");
    ASSERT_EQ(bytes.size(), content.size() + 12);
    // Four hex digits and the terminating null.
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X",
                  si->CalculateSimpleCS(content.data(), static_cast<long>(content.size())));
    EXPECT_EQ(bytes.substr(content.size()), std::string("#@CRC=0x") + digits);
    EXPECT_EQ(si->iniparser_CheckCS("/config/big.ini"), 1);

    // A change in the last block is seen (an earlier one may be absorbed by
    // a later reset of the sum: the rule's weakness, not the reader's).
    size_t last = content.size() - 1;
    // Flipping the low bit turns the final line break, 0x0A, into 0x0B. No byte follows whose
    // reset could hide the difference.
    bytes[last] = static_cast<char>(bytes[last] ^ 0x01);
    board.Write("/config/big.ini", bytes);
    EXPECT_EQ(si->iniparser_CheckCS("/config/big.ini"), 0);
}

// Files that fit the read block are read in one go, larger ones tail first
// and then block by block: both sides of the boundary check alike.
TEST_F(ChecksumTest, FilesAroundTheReadBlockSize) {
    std::mt19937 rng(11);
    // 25 is the smallest size an appended trailer can give: 13 bytes of content plus 12. The
    // others lie one below, at and one above 65536, counted with the trailer.
    for (size_t total : {size_t{25}, size_t{65535}, size_t{65536}, size_t{65537}}) {
        std::vector<uint8_t> content(total - 12);
        for (uint8_t& b : content) b = static_cast<uint8_t>(rng());
        content.back() = '\n';
        board.WriteBytes("/config/edge.ini", content);
        ASSERT_EQ(si->iniparser_UpdateCS("/config/edge.ini"), 1) << total;
        const std::string good = board.Read("/config/edge.ini");
        ASSERT_EQ(good.size(), total);
        EXPECT_EQ(si->iniparser_CheckCS("/config/edge.ini"), 1) << total;

        std::string bad = good;
        bad[total - 13] = static_cast<char>(bad[total - 13] ^ 0x01);  // last summed byte
        board.Write("/config/edge.ini", bad);
        EXPECT_EQ(si->iniparser_CheckCS("/config/edge.ini"), 0) << total;
        bad = good;
        // Swaps in a digit that is sure to differ: '0' becomes '1', and whatever else was there
        // becomes '0'.
        bad[total - 1] = bad[total - 1] == '0' ? '1' : '0';  // last digit
        board.Write("/config/edge.ini", bad);
        EXPECT_EQ(si->iniparser_CheckCS("/config/edge.ini"), 0) << total;
        bad = good;
        bad[total - 12] = 'x';  // marker gone
        board.Write("/config/edge.ini", bad);
        EXPECT_EQ(si->iniparser_CheckCS("/config/edge.ini"), 0) << total;
    }
}

// Stops a refresh at each stage of the atomic write. The starting file has a stale trailer, so old
// and new content differ in the last digit and a partial file would match neither.
TEST_F(ChecksumTest, RefreshCutShortLeavesOldOrNewFileWhole) {
    const std::string before = "[panel]\nx = 2\n#@CRC=0x0402";
    const std::string after = "[panel]\nx = 2\n#@CRC=0x0403";
    for (files::AtomicWriteStage stage :
         {files::AtomicWriteStage::kAfterCreate, files::AtomicWriteStage::kMidWrite,
          files::AtomicWriteStage::kBeforeRename, files::AtomicWriteStage::kAfterRename}) {
        board.Write("/config/p.ini", before);
        files::SetAtomicWriteInterruptForTest(stage);
        // The result is ignored because the call is cut short on purpose; what counts is the file
        // left behind.
        si->iniparser_UpdateCS("/config/p.ini");
        files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
        std::string now = board.Read("/config/p.ini");
        EXPECT_TRUE(now == before || now == after) << static_cast<int>(stage) << ": " << now;
        // Once the rename has happened the new content is in place, so the old one is no longer
        // acceptable.
        if (stage == files::AtomicWriteStage::kAfterRename) {
            EXPECT_EQ(now, after);
        }
    }
}

}  // namespace
