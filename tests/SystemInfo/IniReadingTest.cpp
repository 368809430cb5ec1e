// The typed lookups convert the text they found themselves; they must read
// every value exactly as the INI library's own integer and boolean lookups.
#include <gtest/gtest.h>
#include <iniparser/iniparser.h>

#include <string>
#include <vector>

#include "IniAccess.h"

namespace {

// The library's own lookups on the same dictionary are the reference, so no expected numbers are
// written down. Integers follow strtol with base 0: 010 is 8, 0x1FF is 511, and 08 stops at the 8
// and gives 0.
TEST(IniReadingTest, NumbersAndBooleansReadAsTheLibraryReadsThem) {
    const char* values[] = {
        "0",           "7",          "-1",    "-0x10", "010", "0x1FF", "0XfF",
        "08",          "12ab",       " 42",   "+5",    "",    "abc",   "99999999999999999999",
        "-2147483649", "4294967295", "y",     "Yes",   "n",   "No",    "t",
        "True",        "f",          "false", "1x",    "0.5", "maybe", "\"1\""};
    dictionary* d = dictionary_new(0);
    ASSERT_NE(d, nullptr);
    iniparser_set(d, "s", nullptr);
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        iniparser_set(d, ("s:k" + std::to_string(i)).c_str(), values[i]);
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        const std::string key = "s:k" + std::to_string(i);
        // Two defaults tell a converted number from a fallback. Where long has 64 bits, 4294967295
        // narrows to the int -1, which looks like the first default but not like 3.
        for (int def : {-1, 3}) {
            EXPECT_EQ(ini::GetInt(d, key.c_str(), def), iniparser_getint(d, key.c_str(), def))
                << values[i];
            EXPECT_EQ(ini::GetLong(d, key.c_str(), def), iniparser_getlongint(d, key.c_str(), def))
                << values[i];
            EXPECT_EQ(ini::GetBool(d, key.c_str(), def), iniparser_getboolean(d, key.c_str(), def))
                << values[i];
        }
    }
    EXPECT_EQ(ini::GetInt(d, "s:absent", 9), 9);
    EXPECT_EQ(ini::GetBool(d, "s", 9), 9);  // a section name holds no value
    iniparser_freedict(d);
}

// The lookups find what the library's own string lookup finds: case, section
// names, keys cut at 1024 characters, bytes above 0x7F, slots emptied by an
// unset, a dictionary that grew, and values changed after earlier lookups.
TEST(IniReadingTest, KeysFoundAsTheLibraryFindsThem) {
    dictionary* d = dictionary_new(0);
    ASSERT_NE(d, nullptr);
    // The key has 5 + 1100 = 1105 characters, of which storing keeps 1024. So the whole key and
    // its first 1024 characters plus "tail" both find the entry, and the first 1023 do not.
    const std::string longKey = "long:" + std::string(1100, 'K');
    iniparser_set(d, "main", nullptr);
    iniparser_set(d, "main:Name", "one");
    iniparser_set(d, "main:\xC4rger", "umlaut");
    iniparser_set(d, "main:empty", "");
    iniparser_set(d, "long", nullptr);
    iniparser_set(d, longKey.c_str(), "cut");
    // These keys outgrow the 128 slots a new dictionary starts with; removing every third one then
    // leaves holes between live entries that a lookup has to step over.
    for (int i = 0; i < 300; ++i)
        iniparser_set(d, ("grow:k" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    for (int i = 0; i < 300; i += 3) iniparser_unset(d, ("grow:k" + std::to_string(i)).c_str());

    std::vector<std::string> keys = {"main:name",
                                     "MAIN:NAME",
                                     "main:Name",
                                     "main",
                                     "Main",
                                     "main:\xC4rger",
                                     "main:\xE4rger",
                                     "main:empty",
                                     "main:",
                                     ":",
                                     "",
                                     "absent",
                                     "main:absent",
                                     longKey,
                                     longKey.substr(0, 1024) + "tail",
                                     longKey.substr(0, 1023),
                                     "long"};
    for (int i = 0; i < 310; ++i) keys.push_back("GROW:K" + std::to_string(i));
    auto compare = [&] {
        for (const std::string& key : keys) {
            const char* mine = ini::GetString(d, key.c_str(), nullptr);
            const char* theirs = iniparser_getstring(d, key.c_str(), nullptr);
            EXPECT_EQ(mine, theirs) << key.substr(0, 40);  // the same slot's text
            // Has follows the value, not the slot: "main" is stored with a null value and counts
            // as absent, "main:empty" holds an empty string and counts as present.
            EXPECT_EQ(ini::Has(d, key.c_str()), theirs != nullptr) << key.substr(0, 40);
        }
    };
    compare();
    // The first pass must come before these changes, so that an answer kept from it would now be
    // wrong. k3 was removed above as a multiple of 3 and is stored again here.
    iniparser_set(d, "main:name", "two");
    iniparser_unset(d, "grow:k1");
    iniparser_set(d, "grow:k3", "back");
    compare();
    // Agreement would also hold if both sides missed a key, so the changed ones are checked
    // against fixed answers too.
    EXPECT_STREQ(ini::GetString(d, "Main:Name", nullptr), "two");
    EXPECT_EQ(ini::GetString(d, "grow:k1", nullptr), nullptr);
    EXPECT_STREQ(ini::GetString(d, "grow:k3", nullptr), "back");
    iniparser_freedict(d);
}

}  // namespace
