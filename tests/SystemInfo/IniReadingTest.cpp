// The typed lookups convert the text they found themselves; they must read
// every value exactly as the INI library's own integer and boolean lookups.
#include <gtest/gtest.h>
#include <iniparser/iniparser.h>

#include <string>

#include "IniAccess.h"

namespace {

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

}  // namespace
