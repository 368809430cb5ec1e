// The text listing of the call log, written as the log is walked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SampleLog.h"
#include "cli/Output.h"

namespace {

// Compares the whole text listing of the recorded calls with the expected lines. Each test fills
// the shared sdkstub log, Listing prints it into a memory stream, closes that before reading the
// buffer, and returns the text. The log is reset at the end so that it does not reach the next
// test.
std::string Listing(const tool::PathMap& paths, const sdkstub::Json* sources = nullptr) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    tool::PrintCallsText(out, sdkstub::Calls(), paths, sources);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST(OutputTest, ListsEveryKindOfArgument) {
    samplelog::Record();
    std::string table;
    // arg12 is an array of records printed one to a line in braces, while those of arg10 take a
    // line for each member. For i = 2 the line is arg12[2] = {a = 65533, b = -2}.
    for (int i = 0; i < 32; ++i)
        table += "  arg12[" + std::to_string(i) + "] = {a = " + std::to_string(65535 - i) +
                 ", b = " + std::to_string(-i) + "}\n";
    // Paths under /overlay are printed under the second path of the map, in arg4 and arg13 alike;
    // /overlayx is a different folder and stays.
    EXPECT_EQ(Listing(tool::PathMap{"/overlay", "/home/me/board"}),
              "vapi::Set\n"
              "  arg0 = -9223372036854775808\n"
              "  arg1 = 9223372036854775807\n"
              "  arg2 = \"\"\n"
              "  arg3 = null\n"
              "  arg4 = \"/home/me/board/config/sys.ini\"\n"
              "  arg5 = \"/overlayx/a\"\n"
              "  arg6 = \"<pointer>\"\n"
              "  arg7 = null\n"
              "  arg8:\n"
              "    name = \"PNL\xc3\xa9\"\n"
              "    big = 4294967295\n"
              "    inner:\n"
              "      level = -32768\n"
              "      bytes = [0,128,255]\n"
              "    table = [[{\"level\":0,\"bytes\":[0,0,0]},{\"level\":0,\"bytes\":[0,0,0]}],"
              "[{\"level\":0,\"bytes\":[0,0,0]},{\"level\":0,\"bytes\":[0,0,0]}]]\n"
              "    pointer = \"<pointer>\"\n"
              // Not UTF-8: the bytes as they are, between quotes.
              "    text = \"q\"b\\s/\x01 \xff\"\n"
              "  arg9 = null\n"
              "  arg10[0]:\n"
              "    level = 1\n"
              "    bytes = [1,2,3]\n"
              "  arg10[1]:\n"
              "    level = -1\n"
              "    bytes = [4,5,6]\n"
              "  arg10[2]:\n"
              "    level = 7\n"
              "    bytes = [7,8,9]\n"
              "  arg11 = []\n" +
                  table +
                  "  arg13 = \"/home/me/board/caf\xe9\"\n"
                  "none\n");
    sdkstub::Reset();
}

// --explain: a record member with a source names it after its value.
TEST(OutputTest, RecordMembersNameTheirSources) {
    sdkstub::Reset();
    const samplelog::Inner inner = {5, {1, 2, 3}};
    { sdkstub::Recorder("vapi::SetInner").Int(1).Record(&inner); }
    // The outer array goes by call, the inner one by argument, then by member name. arg0 has null
    // and gets no note. In arg1, level has a source to name, while the null for bytes is printed
    // as "no key of this name read".
    const sdkstub::Json sources = sdkstub::Json::parse(R"([[null, {
        "level": {"file": "/config/a.ini", "line": 3, "key": "s:level", "written": "5"},
        "bytes": null}]])");
    EXPECT_EQ(Listing(tool::PathMap(), &sources),
              "vapi::SetInner\n"
              "  arg0 = 1\n"
              "  arg1:\n"
              "    level = 5  <- /config/a.ini:3 s:level = \"5\"\n"
              "    bytes = [1,2,3]  <- no key of this name read\n");
    sdkstub::Reset();
}

}  // namespace
