#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "IniAccess.h"

namespace {

class IniAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        board.Write(
            "/config/t.ini",
            "[tuner]\nnum = 0x10\nneg = -1\noct = 010\nflag = yes\noff = 0\nword = maybe\n");
        d = ini::Load("/config/t.ini");
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override { iniparser_freedict(d); }
    testsupport::BoardTree board;
    dictionary* d = nullptr;
};

TEST_F(IniAccessTest, LoadResolvesUnderTheBoardRoot) {
    EXPECT_STREQ(ini::GetString(d, "tuner:num", "x"), "0x10");
    EXPECT_EQ(ini::Load("/config/missing.ini"), nullptr);
}

// A lookup key lowered as tolower lowers each byte and cut at 1,024
// characters, however its letters and other bytes fall into the eight-byte
// steps: the bytes around 'A' and 'Z', every byte below 0x80, bytes above it
// in the first, a later and the last step, and keys ending on a step.
TEST(LookupKeyTest, LoweredAsTolowerLowersEachByteAndCut) {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    const std::string keys[] = {
        "",
        "Panel:m_pPanelName",
        "@AZ[`az{",
        "@AZ[`az{@AZ[`az{",
        ascii,
        "PQ\xc0\xc9Key:ABC",
        "Panel:mP\xe9\xc0NAME_OF_THE_PANEL",
        "DLC_0:LUMA_CURVE\xff",
        std::string(1024, 'K'),
        std::string(1030, 'Q'),
        std::string(1020, 'a') + "BCDEFGHIJ",
    };
    for (const std::string& key : keys) {
        SCOPED_TRACE(key.substr(0, 40));
        std::string want = key.substr(0, ini::kLookupKeyMax);
        for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        char lower[ini::kLookupKeyMax + 1];
        std::memset(lower, '#', sizeof lower);
        EXPECT_EQ(ini::LowerLookupKey(key.c_str(), lower), want.size());
        EXPECT_EQ(std::string(lower), want);
    }
}

TEST_F(IniAccessTest, SectionNameAsKeyIsMissingNotACrash) {
    EXPECT_EQ(ini::GetInt(d, "tuner", -7), -7);
    EXPECT_EQ(ini::GetLong(d, "tuner", -7), -7);
    EXPECT_EQ(ini::GetBool(d, "tuner", 5), 5);
    EXPECT_EQ(ini::GetUnsigned(d, "tuner", 9u), 9u);
    EXPECT_EQ(iniparser_getunsignedint(d, "tuner", 9u), 9u);
    EXPECT_STREQ(ini::GetString(d, "tuner", "def"), "def");
    EXPECT_FALSE(ini::Has(d, "tuner"));
    EXPECT_TRUE(ini::Has(d, "tuner:num"));
}

TEST_F(IniAccessTest, NumberSyntaxAndDefaults) {
    struct Row {
        const char* key;
        int asInt;
        unsigned asUnsigned;
    } rows[] = {
        {"tuner:num", 16, 16u},
        {"tuner:oct", 8, 8u},
        {"tuner:neg", -1, 0xFFFFFFFFu},
        {"tuner:absent", -3, 77u},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ini::GetInt(d, r.key, -3), r.asInt) << r.key;
        EXPECT_EQ(ini::GetUnsigned(d, r.key, 77u), r.asUnsigned) << r.key;
    }
    EXPECT_EQ(ini::GetBool(d, "tuner:flag", -1), 1);
    EXPECT_EQ(ini::GetBool(d, "tuner:off", -1), 0);
    EXPECT_EQ(ini::GetBool(d, "tuner:word", -1), -1);
    EXPECT_EQ(ini::GetInt(nullptr, "tuner:num", 4), 4);
}

// Integer values read as strtol(value, nullptr, 0) reads them, in every
// form and at the edges of what a long holds (whatever its width here).
TEST_F(IniAccessTest, IntegersReadAsStrtolReadsThem) {
    const char* const values[] = {"0",
                                  "-0",
                                  "7",
                                  "-7",
                                  "250",
                                  "08",
                                  "0179",
                                  "017",
                                  "-017",
                                  "0x",
                                  "-0x",
                                  "0x1f",
                                  "0X1F",
                                  "-0x1F",
                                  "0x1g",
                                  "12abc",
                                  "1e3",
                                  " 12",
                                  "+12",
                                  "-",
                                  "",
                                  "x12",
                                  "--1",
                                  "-+1",
                                  "2147483647",
                                  "2147483648",
                                  "-2147483648",
                                  "-2147483649",
                                  "4294967295",
                                  "0xffffffff",
                                  "0x7fffffff",
                                  "0x80000000",
                                  "017777777777",
                                  "020000000000",
                                  "999999999",
                                  "9999999999",
                                  "999999999999999999",
                                  "9999999999999999999",
                                  "9223372036854775807",
                                  "9223372036854775808",
                                  "-9223372036854775808",
                                  "-9223372036854775809",
                                  "0x7fffffffffffffff",
                                  "0x8000000000000000",
                                  "0xfffffffffffffffff",
                                  "0x000000000000000001",
                                  "0777777777777777777777",
                                  "01777777777777777777777",
                                  "000000000000000000000000012",
                                  "99999999999999999999999999"};
    for (const char* v : values) {
        iniparser_set(d, "tuner:value", v);
        const long want = std::strtol(v, nullptr, 0);
        EXPECT_EQ(ini::GetLong(d, "tuner:value", 5), want) << '"' << v << '"';
        EXPECT_EQ(ini::GetInt(d, "tuner:value", 5), static_cast<int>(want)) << '"' << v << '"';
    }
}

TEST_F(IniAccessTest, SetStringReplacesAValue) {
    EXPECT_EQ(iniparser_setstring(d, "tuner:num", "42"), 0);
    EXPECT_EQ(ini::GetInt(d, "tuner:num", 0), 42);
}

// A step's index finds what the slot-by-slot lookup finds: values, section
// entries, keys spelled in other case, missing keys, and nothing of a slot
// left empty by an unset; dictionaries it does not index are looked up as
// ever, and once it ends a key added later is found.
TEST_F(IniAccessTest, IndexedLookupsFindWhatTheSlotsHold) {
    dictionary* big = dictionary_new(0);
    ASSERT_NE(big, nullptr);
    for (int s = 0; s < 20; ++s) {
        const std::string section = "s" + std::to_string(s);
        iniparser_set(big, section.c_str(), nullptr);
        for (int k = 0; k < 40; ++k)
            iniparser_set(big, (section + ":k" + std::to_string(k)).c_str(),
                          std::to_string(s * 100 + k).c_str());
    }
    iniparser_unset(big, "s3:k7");
    std::vector<std::string> keys = {"s0", "S19", "s3:k7", "s20:k0", "s5:K39", "", "s1:k40"};
    for (int i = 0; i < 800; i += 37)
        keys.push_back("s" + std::to_string(i / 40) + ":k" + std::to_string(i % 40));
    std::vector<const char*> plain;
    for (const std::string& k : keys) plain.push_back(ini::GetString(big, k.c_str(), nullptr));
    {
        const ini::ScopedIndex index(big);
        const ini::ScopedIndex other(nullptr);
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(ini::GetString(big, keys[i].c_str(), nullptr), plain[i]) << keys[i];
        EXPECT_STREQ(ini::GetString(big, "S5:k39", nullptr), "539");
        EXPECT_EQ(ini::GetInt(d, "tuner:num", 0), 16);
    }
    iniparser_set(big, "s3:k7", "again");
    EXPECT_STREQ(ini::GetString(big, "s3:k7", nullptr), "again");
    iniparser_freedict(big);
}

// An index finds keys of every length the way the slots hold them: keys
// lowered and hashed a word at a time, with their tails, bytes from 0x80 up
// before, in and after the first word, and asked in other case.
TEST_F(IniAccessTest, IndexedLookupsFindLongKeysInAnyCase) {
    dictionary* big = dictionary_new(0);
    ASSERT_NE(big, nullptr);
    std::vector<std::string> keys;
    for (size_t n = 1; n <= 40; ++n) {
        std::string key = "sec:" + std::string(n, 'k');
        key.back() = static_cast<char>('a' + n % 26);
        keys.push_back(key);
    }
    for (const char* odd :
         {"\xe9sec:key", "sec:k\xc0y:longer_than_a_word", "sec:key_of_sixteen\xff"})
        keys.push_back(odd);
    for (size_t i = 0; i < keys.size(); ++i)
        iniparser_set(big, keys[i].c_str(), std::to_string(i).c_str());
    const ini::ScopedIndex index(big);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string upper = keys[i];
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& asked : {keys[i], upper}) {
            EXPECT_STREQ(ini::GetString(big, asked.c_str(), nullptr), std::to_string(i).c_str())
                << asked;
            EXPECT_EQ(ini::GetString(big, (asked + "x").c_str(), nullptr), nullptr) << asked;
        }
    }
    iniparser_freedict(big);
}

// An index whose dictionary gains or loses a key while it lives is no
// longer believed: the key added is found, the one removed is missing.
TEST_F(IniAccessTest, IndexedLookupsSeeAKeyAddedOrRemovedInTheirScope) {
    dictionary* big = dictionary_new(0);
    ASSERT_NE(big, nullptr);
    for (int k = 0; k < 100; ++k)
        iniparser_set(big, ("s:k" + std::to_string(k)).c_str(), std::to_string(k).c_str());
    {
        const ini::ScopedIndex index(big);
        EXPECT_STREQ(ini::GetString(big, "s:k42", nullptr), "42");
        iniparser_set(big, "s:added", "new");
        EXPECT_STREQ(ini::GetString(big, "s:added", nullptr), "new");
    }
    {
        const ini::ScopedIndex index(big);
        iniparser_unset(big, "s:k42");
        EXPECT_EQ(ini::GetString(big, "s:k42", nullptr), nullptr);
        EXPECT_STREQ(ini::GetString(big, "s:k43", nullptr), "43");
    }
    {
        // One key in, one out: the count is as before, and the emptied slot
        // is still no key.
        const ini::ScopedIndex index(big);
        iniparser_set(big, "s:other", "x");
        iniparser_unset(big, "s:k43");
        EXPECT_EQ(ini::GetString(big, "s:k43", nullptr), nullptr);
        EXPECT_STREQ(ini::GetString(big, "s:k44", nullptr), "44");
    }
    iniparser_freedict(big);
}

// A key asked again with the same pointer sees what the dictionary holds
// now: a new value, an unset, its slot taken by another key, the buffer
// rewritten with another key, another dictionary, the 1024-character cut.
// The small dictionary is walked slot by slot, the large one by hashes.
TEST_F(IniAccessTest, RepeatedLookupsSeeWhatTheDictionaryHoldsNow) {
    dictionary* big = dictionary_new(0);
    ASSERT_NE(big, nullptr);
    for (int k = 0; k < 100; ++k)
        iniparser_set(big, ("s:k" + std::to_string(k)).c_str(), std::to_string(k).c_str());
    for (dictionary* dict : {d, big}) {
        SCOPED_TRACE(dict == d ? "few entries" : "hashed");
        char key[2048] = "TUNER:Num";
        iniparser_set(dict, "tuner:num", "1");
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), "1");
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), "1");
        iniparser_set(dict, "tuner:num", "2");
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), "2");
        // The freed slot goes to the next key set.
        iniparser_unset(dict, "tuner:num");
        EXPECT_EQ(ini::GetString(dict, key, nullptr), nullptr);
        const char* nun = dict == d ? "3" : "4";
        iniparser_set(dict, "tuner:nun", nun);
        EXPECT_EQ(ini::GetString(dict, key, nullptr), nullptr);
        std::strcpy(key, "tuner:NUN");
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), nun);
        // The other dictionary: none yet on the first round, "3" on the second.
        EXPECT_STREQ(ini::GetString(dict == d ? big : d, key, nullptr), dict == d ? nullptr : "3");
        std::strcpy(key, "tuner:nu");
        EXPECT_EQ(ini::GetString(dict, key, nullptr), nullptr);
        // Past 1024 characters a key is cut, found or not the same each time.
        const std::string stored = "tuner:" + std::string(1018, 'x');
        iniparser_set(dict, stored.c_str(), "long");
        std::memset(key, 'X', 2047);
        std::memcpy(key, "TUNER:", 6);
        for (int round = 0; round < 2; ++round)
            EXPECT_STREQ(ini::GetString(dict, key, nullptr), "long");
        key[1023] = 'y';
        EXPECT_EQ(ini::GetString(dict, key, nullptr), nullptr);
        key[1023] = 'X';
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), "long");
        key[1024] = 'y';
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), "long");
        key[1024] = '\0';
        EXPECT_STREQ(ini::GetString(dict, key, nullptr), "long");
        key[1023] = '\0';
        EXPECT_EQ(ini::GetString(dict, key, nullptr), nullptr);
    }
    iniparser_freedict(big);
}

// One buffer asked again with another key, as the steps build their keys:
// the same length differing at its start, middle or end, one longer or
// shorter, in a dictionary walked slot by slot, one hashed and one indexed.
TEST_F(IniAccessTest, RepeatedLookupsOfARewrittenBufferFindTheNewKey) {
    dictionary* big = dictionary_new(0);
    ASSERT_NE(big, nullptr);
    const char* const stored[] = {"dlc_0:g_params.alpha", "dlc_0:g_params.alphb",
                                  "dlc_0:h_params.alpha", "elc_0:g_params.alpha",
                                  "dlc_0:g_params.alph",  "dlc_0:g_params.alphaa"};
    for (int k = 0; k < 60; ++k) iniparser_set(big, ("s:k" + std::to_string(k)).c_str(), "x");
    for (size_t i = 0; i < sizeof stored / sizeof stored[0]; ++i) {
        iniparser_set(d, stored[i], std::to_string(i).c_str());
        iniparser_set(big, stored[i], std::to_string(i).c_str());
    }
    // Each key found differs from the one before it in one place.
    const struct {
        const char* asked;
        const char* want;
    } rows[] = {
        {"DLC_0:g_params.ALPHA", "0"},     {"ELC_0:g_params.ALPHA", "3"},
        {"DLC_0:g_params.ALPHA", "0"},     {"DLC_0:h_params.ALPHA", "2"},
        {"DLC_0:g_params.ALPHA", "0"},     {"DLC_0:g_params.ALPHB", "1"},
        {"DLC_0:g_params.ALPH", "4"},      {"DLC_0:g_params.ALPHAA", "5"},
        {"DLC_0:g_params.ALPHC", nullptr}, {"DLC_0:g_params.alpha", "0"},
    };
    for (int round = 0; round < 3; ++round) {
        dictionary* dict = round == 0 ? d : big;
        const ini::ScopedIndex index(round == 2 ? big : nullptr);
        SCOPED_TRACE(round == 0 ? "few entries" : round == 1 ? "hashed" : "indexed");
        char key[64];
        for (const auto& row : rows) {
            std::strcpy(key, row.asked);
            EXPECT_STREQ(ini::GetString(dict, key, nullptr), row.want) << row.asked;
            EXPECT_STREQ(ini::GetString(dict, key, nullptr), row.want) << row.asked;
        }
    }
    iniparser_freedict(big);
}

}  // namespace

#include "AtomicFile.h"
#include "SyncRecord.h"

namespace {

class AtomicFileTest : public ::testing::TestWithParam<files::AtomicWriteStage> {
protected:
    void TearDown() override {
        files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
    }
    testsupport::BoardTree board;
};

TEST_P(AtomicFileTest, InterruptedReplacementLeavesOldOrNewFile) {
    std::string path = board.Write("/config/f.ini", "old contents\n");
    files::SetAtomicWriteInterruptForTest(GetParam());
    bool ok = files::ReplaceFileAtomically(path, "new contents, longer than the old ones\n");
    std::string now = board.Read("/config/f.ini");
    if (GetParam() == files::AtomicWriteStage::kAfterRename)
        EXPECT_EQ(now, "new contents, longer than the old ones\n");
    else
        EXPECT_EQ(now, "old contents\n");
    EXPECT_FALSE(ok);
    // The next write reuses the leftover temporary file and completes.
    files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
    EXPECT_TRUE(files::ReplaceFileAtomically(path, "third\n"));
    EXPECT_EQ(board.Read("/config/f.ini"), "third\n");
    EXPECT_FALSE(board.Exists("/config/.f.ini.new"));
}

INSTANTIATE_TEST_SUITE_P(EveryStage, AtomicFileTest,
                         ::testing::Values(files::AtomicWriteStage::kAfterCreate,
                                           files::AtomicWriteStage::kMidWrite,
                                           files::AtomicWriteStage::kBeforeRename,
                                           files::AtomicWriteStage::kAfterRename));

TEST(AtomicFileTest, KeepsPermissionBitsAndFailsInAMissingFolder) {
    testsupport::BoardTree board;
    std::string path = board.Write("/config/p.ini", "x\n");
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(files::ReplaceFileAtomically(path, "y\n"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(files::ReplaceFileAtomically(board.Path("/nowhere/p.ini"), "y\n"));
}

// A copy onto a hard-linked file over the size cap: in place is the only
// way, and its old bytes could not be put back after a failed write.
TEST(AtomicFileTest, HardLinkedFileOverTheCapIsLeftAsItIs) {
    testsupport::BoardTree board;
    const std::string path = board.Write("/config/f.ini", "");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(files::kMaxConfigFileSize) + 1),
              0);  // sparse
    ASSERT_EQ(link(path.c_str(), board.Path("/config/g.ini").c_str()), 0);
    std::string error;
    EXPECT_FALSE(files::ReplaceFileAtomically(path, "new\n", &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(files::kMaxConfigFileSize) + 1);
    EXPECT_EQ(st.st_nlink, 2u);
}

// The new bytes are on the disk before the rename makes them the file: a cut
// right after the rename must not leave an empty or short file.
TEST(AtomicFileTest, NewBytesAreFlushedBeforeTheRename) {
    testsupport::BoardTree board;
    const std::string path = board.Write("/config/f.ini", "old\n");
    const std::string bytes = "new contents, longer than the old ones\n";
    files::SetAtomicWriteObserverForTest(
        [](files::AtomicWriteStage stage, const std::string& realPath) {
            if (stage == files::AtomicWriteStage::kAfterRename) synctest::Mark("renamed", realPath);
        });
    synctest::Start();
    const bool ok = files::ReplaceFileAtomically(path, bytes);
    const std::vector<synctest::Event> events = synctest::Stop();
    files::SetAtomicWriteObserverForTest(nullptr);
    ASSERT_TRUE(ok);
    auto renamed = std::find_if(events.begin(), events.end(),
                                [](const synctest::Event& e) { return e.what == "renamed"; });
    ASSERT_NE(renamed, events.end());
    EXPECT_TRUE(std::any_of(events.begin(), renamed,
                            [&](const synctest::Event& e) {
                                return e.what != "renamed" && e.dev == renamed->dev &&
                                       e.ino == renamed->ino &&
                                       e.size == static_cast<off_t>(bytes.size());
                            }))
        << "no flush of the new file's " << bytes.size() << " bytes before the rename";
}

}  // namespace
