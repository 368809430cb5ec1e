// The JSON the tool writes as it goes is byte for byte nlohmann's dump(2) of
// the same document: nesting, empty containers, every escape, numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/JsonStream.h"
#include "cli/JsonText.h"

namespace {

template <typename Write>
std::string Written(Write write) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    write(out);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

// The run document as its help gives it.
sdkstub::Json Document(const sdkstub::Json& calls, const char* signature, int line,
                       const tool::FailingPlace* place) {
    sdkstub::Json doc = {{"status", signature != nullptr ? "fatal" : "ok"}, {"calls", calls}};
    doc["fatal"] = nullptr;
    if (signature != nullptr)
        doc["fatal"] = {{"signature", signature},
                        {"line", line},
                        {"file", place != nullptr ? sdkstub::Json(place->file) : sdkstub::Json()},
                        {"key", place != nullptr ? sdkstub::Json(place->key) : sdkstub::Json()}};
    return doc;
}

sdkstub::Json Sample() {
    std::string control;
    for (int c = 1; c < 0x20; ++c) control += static_cast<char>(c);
    sdkstub::Json calls = sdkstub::Json::parse(R"([
        {"call": "vapi::Set", "args": [1, -2, 18446744073709551615, 2.5, null, true, false,
            "", "q\"b\\s/", "t\u00e9\u4e2d\ud83d\ude00", "\u007f", {}, [], [[]], [{}],
            {"m": {"n": [1, {"o": "p"}]}, "Key With Space": 0}]},
        {"call": "none", "args": []}
    ])");
    calls.push_back(sdkstub::Json{{"call", control}, {"args", {control}}});
    return calls;
}

TEST(JsonStreamTest, WritesWhatDumpWrites) {
    const sdkstub::Json calls = Sample();
    EXPECT_EQ(Written([&](std::FILE* out) { tool::WriteJson(out, calls); }), calls.dump(2));
    EXPECT_EQ(Written([&](std::FILE* out) { tool::WriteRunDocument(out, calls, nullptr, 0); }),
              Document(calls, nullptr, 0, nullptr).dump(2) + "\n");
    tool::FailingPlace place;
    place.file = "/config/sys.ini";
    place.key = "model:gModelName";
    EXPECT_EQ(Written([&](std::FILE* out) {
                  tool::WriteRunDocument(out, calls, "void f()", 42, &place);
              }),
              Document(calls, "void f()", 42, &place).dump(2) + "\n");
    EXPECT_EQ(Written([&](std::FILE* out) {
                  tool::WriteRunDocument(out, sdkstub::Json::array(), "void f()", 7);
              }),
              Document(sdkstub::Json::array(), "void f()", 7, nullptr).dump(2) + "\n");
}

TEST(JsonStreamTest, SourcesFollowEachCallsOwnMembers) {
    const sdkstub::Json calls = Sample();
    sdkstub::Json sources = sdkstub::Json::array();
    for (size_t i = 0; i < calls.size(); ++i)
        sources.push_back(i == 1 ? sdkstub::Json::array()
                                 : sdkstub::Json{{{"m", {{"file", "/a.ini"}, {"line", 3}}}}});
    sdkstub::Json doc = Document(calls, nullptr, 0, nullptr);
    for (size_t i = 0; i < doc["calls"].size(); ++i) doc["calls"][i]["sources"] = sources[i];
    EXPECT_EQ(Written([&](std::FILE* out) {
                  tool::WriteRunDocument(out, calls, nullptr, 0, nullptr, &sources);
              }),
              doc.dump(2) + "\n");
}

// Text that is not UTF-8 has U+FFFD for its bad bytes: the document stays valid.
TEST(JsonStreamTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    for (const char* bad : {"\xff", "a\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        const std::string written =
            Written([&](std::FILE* out) { tool::WriteJsonString(out, bad); });
        const nlohmann::json parsed = nlohmann::json::parse(written, nullptr, false);
        ASSERT_TRUE(parsed.is_string()) << written;
        EXPECT_NE(parsed.get<std::string>().find("\xef\xbf\xbd"), std::string::npos) << written;
    }
}

// A string that is not UTF-8 keeps its bytes in a "_bytes" sibling: in an
// object member, in an array (a mirror of it), in a key; the stream writer and
// JsonText write the same document, which gives every byte back.
TEST(JsonStreamTest, BytesThatAreNotUtf8GoBesideTheirMember) {
    const std::string name = "PNL_caf\xe9", odd = "\xff\xfe";
    sdkstub::Json calls = sdkstub::Json::array();
    sdkstub::Json record = {{"m_pPanelName", name}, {"ok", "plain"}, {"n", 3}};
    record["k\xe9y"] = "v";
    calls.push_back(
        {{"call", "vapi::Set"}, {"args", {1, name, sdkstub::Json::array({odd, "x"}), record}}});
    calls.push_back({{"call", "vapi::Other"}, {"args", {"plain"}}});

    const std::string streamed =
        Written([&](std::FILE* out) { tool::WriteRunDocument(out, calls, nullptr, 0); });
    EXPECT_EQ(streamed, tool::JsonText(Document(calls, nullptr, 0, nullptr), 2) + "\n");
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(streamed);  // strict UTF-8
    const auto& call = doc["calls"][0];
    EXPECT_EQ(call["args"][1], "PNL_caf\xef\xbf\xbd");
    EXPECT_EQ(call["args_bytes"],
              nlohmann::ordered_json::parse(R"([null, "504e4c5f636166e9", ["fffe", null], null])"));
    const auto& r = call["args"][3];
    EXPECT_EQ(r["m_pPanelName_bytes"], "504e4c5f636166e9");
    EXPECT_EQ(r["k\xef\xbf\xbdy_key_bytes"], "6be979");
    EXPECT_FALSE(r.contains("ok_bytes"));
    EXPECT_FALSE(doc["calls"][1].contains("args_bytes")) << "only where bytes are lost";
    // The member order: the sibling follows its member.
    EXPECT_EQ(std::next(r.begin()).key(), "m_pPanelName_bytes");

    // Read back, the bytes come again and the siblings go.
    nlohmann::ordered_json back = doc;
    tool::RestoreBytes(back);
    EXPECT_EQ(back["calls"][0]["args"][1], name);
    EXPECT_EQ(back["calls"][0]["args"][2][0], odd);
    EXPECT_EQ(back["calls"][0]["args"][3]["m_pPanelName"], name);
    EXPECT_FALSE(back["calls"][0].contains("args_bytes"));
    EXPECT_FALSE(back["calls"][0]["args"][3].contains("m_pPanelName_bytes"));
}

}  // namespace
