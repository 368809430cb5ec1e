// Edits of one value keep every other byte of the file, and refuse a value
// that would not load back as it was given.
#include <gtest/gtest.h>

#include <string>

#include "BoardTree.h"
#include "IniAccess.h"
#include "IniEdit.h"
#include "SystemInfo.h"

namespace {

struct Edit {
    const char* name;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
};

const Edit kEdits[] = {
    {"only the value changes", "; note\n[Panel]\n  Width   =  1920   ; px\nH = 1080\n",
     "panel:width", "3840", "; note\n[Panel]\n  Width   =  3840   ; px\nH = 1080\n"},
    {"line ends and case kept", "[S]\r\nKey=old\r\nOther=1\r\n", "S:KEY", "new",
     "[S]\r\nKey=new\r\nOther=1\r\n"},
    {"the last of two lines is the one set", "[s]\na = 1\na = 2\n", "s:a", "9",
     "[s]\na = 1\na = 9\n"},
    {"an empty value gets one", "[s]\na =\nb = ; c\n", "s:b", "5", "[s]\na =\nb = 5; c\n"},
    {"a value set empty", "[s]\na = 7 ; c\n", "s:a", "", "[s]\na =  ; c\n"},
    {"quotes kept", "[s]\na = \"x y\" ; c\n", "s:a", "z", "[s]\na = \"z\" ; c\n"},
    {"comment characters quoted", "[s]\na = 1\n", "s:a", "x;y#z", "[s]\na = \"x;y#z\"\n"},
    {"a hash alone quoted", "[s]\na = 1\n", "s:a", "x#z", "[s]\na = \"x#z\"\n"},
    {"blanks at the ends quoted", "[s]\na = 1\n", "s:a", " pad ", "[s]\na = \" pad \"\n"},
    {"a double quote takes single quotes", "[s]\na = 1\n", "s:a", "\"hi\" # there",
     "[s]\na = '\"hi\" # there'\n"},
    {"a trailing backslash quoted", "[s]\na = 1\n", "s:a", "c:\\", "[s]\na = \"c:\\\"\n"},
    {"a continued value becomes one line", "[g]\nr = {1, \\\n     2, \\\n     3}\nn = 4\n", "g:r",
     "{7, 8}", "[g]\nr = {7, 8}\nn = 4\n"},
    {"key before any section", "top = 1\n[s]\n", ":top", "2", "top = 2\n[s]\n"},
    {"the trailer comment after the value stays", "[s]\na = 5#@CRC=0x1234", "s:a", "600",
     "[s]\na = 600#@CRC=0x1234"},
};

TEST(IniEditTest, ReplacesTheValueAndNothingElse) {
    for (const Edit& e : kEdits) {
        SCOPED_TRACE(e.name);
        std::string out;
        ASSERT_TRUE(ini::ReplaceValue(e.before, e.key, e.value, &out));
        EXPECT_EQ(out, e.after);
        EXPECT_TRUE(ini::LoadsAsEdited(e.before, out, e.key, e.value));
    }
}

TEST(IniEditTest, RefusesWhatHasNoFaithfulForm) {
    std::string out;
    EXPECT_FALSE(ini::ReplaceValue("[s]\na = 1\n", "s:b", "2", &out));  // no such key
    EXPECT_FALSE(ini::ReplaceValue("[s]\na = 1\n", "s", "2", &out));    // a section
    // A line break, or both quotes beside a comment character, cannot be
    // written so that it loads back.
    for (const char* value : {"two\nlines", "'a' \"b\" ;c"}) {
        ASSERT_TRUE(ini::ReplaceValue("[s]\na = 1\n", "s:a", value, &out)) << value;
        EXPECT_FALSE(ini::LoadsAsEdited("[s]\na = 1\n", out, "s:a", value)) << value;
    }
    // Another value changed is no faithful edit either.
    EXPECT_FALSE(ini::LoadsAsEdited("[s]\na = 1\nb = 2\n", "[s]\na = 5\nb = 3\n", "s:a", "5"));
    EXPECT_FALSE(ini::LoadsAsEdited("[s]\na = 1\n", "[s]\na = 1\n", "s:a", "1 "));
}

// Through the library: a signed model file keeps its comments and its case,
// and its trailer is refreshed in the same replacement.
TEST(IniEditTest, IniSetStrKeepsTheFileText) {
    testsupport::BoardTree board;
    SystemInfo* si = SystemInfo::GetInstance();
    const std::string body =
        "; board engineers' notes\n[MISC]\n# delay in ms\nAVSyncDelay   = 10   ; tuned\n"
        "[panel]\nm_pPanelName = /config/panel/p.ini\n";
    board.Write("/config/model/m.ini", body);
    ASSERT_EQ(si->iniparser_UpdateCS("/config/model/m.ini"), 1);
    std::string path = "/config/model/m.ini", key = "MISC:AVSyncDelay", value = "25";
    ASSERT_EQ(si->IniSetStr(&path[0], &key[0], &value[0]), 1);
    const std::string after = board.Read("/config/model/m.ini");
    std::string expected = body;
    expected.replace(expected.find("10   ;"), 2, "25");
    EXPECT_EQ(after.substr(0, after.size() - 12), expected);
    EXPECT_EQ(si->iniparser_CheckCS("/config/model/m.ini"), 1);
    dictionary* d = ini::Load("/config/model/m.ini");
    EXPECT_EQ(ini::GetInt(d, "misc:avsyncdelay", 0), 25);
    iniparser_freedict(d);

    // A value far past the 1023 characters iniparser read: a whole channel.
    std::string list = "{";
    for (int i = 0; i < 386; ++i) list += (i ? ", 0x" : "0x") + std::to_string(100 + i);
    list += "}";
    std::string listKey = "MISC:Curve";
    ASSERT_GT(list.size(), 2000u);
    std::string added = board.Read("/config/model/m.ini");
    EXPECT_EQ(si->IniSetStr(&path[0], &listKey[0], &list[0]), 0);  // not in the file yet
    board.Write("/config/model/m.ini", body + "[MISC]\nCurve = {0}\n");
    ASSERT_EQ(si->iniparser_UpdateCS("/config/model/m.ini"), 1);
    ASSERT_EQ(si->IniSetStr(&path[0], &listKey[0], &list[0]), 1);
    EXPECT_EQ(si->iniparser_CheckCS("/config/model/m.ini"), 1);
    d = ini::Load("/config/model/m.ini");
    EXPECT_EQ(ini::GetString(d, "misc:curve", ""), list);
    iniparser_freedict(d);
    board.Write("/config/model/m.ini", added);

    std::string bad = "a\nb";
    EXPECT_EQ(si->IniSetStr(&path[0], &key[0], &bad[0]), 0);
    EXPECT_EQ(board.Read("/config/model/m.ini"), after);
}

// An edit made on a value as it was read: written while the file still holds
// that text for the key, refused, the file untouched, once someone changed it.
TEST(IniEditTest, AnExpectedValueIsWrittenOnlyOverItself) {
    testsupport::BoardTree board;
    const std::string body = "[s]\na = 1 ; one\nb = \"x y\"\n";
    board.Write("/config/e.ini", body);
    struct Case {
        const char* key;
        std::string expected;
        bool written;
    } cases[] = {
        {"S:A", "2", false},
        {"s:b", "x", false},
        {"s:b", "x y", true},
        {"s:a", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " expected " + c.expected);
        const std::string before = board.Read("/config/e.ini");
        testing::internal::CaptureStdout();
        const bool written = ini::SetInFile("/config/e.ini", c.key, "9", false, &c.expected);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(written, c.written);
        if (c.written) {
            EXPECT_EQ(said, "");
            dictionary* d = ini::Load("/config/e.ini");
            EXPECT_STREQ(ini::GetString(d, c.key, nullptr), "9");
            iniparser_freedict(d);
        } else {
            EXPECT_EQ(board.Read("/config/e.ini"), before);
            EXPECT_NE(said.find("changed since it was read"), std::string::npos) << said;
        }
    }
    EXPECT_EQ(board.Read("/config/e.ini"), "[s]\na = 9 ; one\nb = \"9\"\n");
}

}  // namespace
