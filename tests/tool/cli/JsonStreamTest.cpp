// The JSON the tool writes as it goes is byte for byte nlohmann's dump(2) of
// the same document: nesting, empty containers, every escape, numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "SampleLog.h"
#include "cli/JsonStream.h"
#include "cli/JsonText.h"
#include "sdkstub/Recorder.h"

namespace {

// Checks the streaming JSON writers against a second way to the same text. Written runs a writer
// into a memory stream and returns what it wrote; Document builds the run document as a tree,
// whose dump is the expected text. The tests over recorded calls read one shared sdkstub log
// twice, as a tree through CallsToJson and directly through the writer, so both must see the same
// calls. They end with sdkstub::Reset() to leave the log empty for the next test.
template <typename Write>
std::string Written(Write write) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    write(out);
    // open_memstream sets text and size only on a flush or close, so the stream is closed before
    // they are read. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

// The run document as its help gives it.
sdkstub::Json Document(const sdkstub::Json& calls, const char* signature, int line,
                       const tool::FailingPlace* place) {
    sdkstub::Json doc = {{"status", signature != nullptr ? "fatal" : "ok"}, {"calls", calls}};
    // The key is there in both outcomes: null on success, an object on a fatal end. A fatal end
    // without a place still has file and key, as nulls.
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
    // The control characters 1 to 31 are added in C++ because a JSON text may not hold them raw,
    // so the parsed literal below could not carry them.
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
    // Plain dump throws on text that is not UTF-8, so the sample must stay valid UTF-8.
    EXPECT_EQ(Written([&](std::FILE* out) { tool::WriteJson(out, calls); }), calls.dump(2));
}

TEST(JsonStreamTest, RunDocumentIsTheDumpOfTheLogsTree) {
    samplelog::Record();
    const tool::PathMap paths{"/overlay", "/home/me/board"};
    sdkstub::Json calls = sdkstub::CallsToJson();
    // Only the expected tree is mapped here. The writer gets the log as recorded, with the same
    // map, and has to replace the paths while it writes.
    paths.Apply(calls);
    EXPECT_EQ(calls[0]["args"][4], "/home/me/board/config/sys.ini");
    // This path begins with the letters of /overlay but lies in another folder, so it must stay as
    // it is.
    EXPECT_EQ(calls[0]["args"][5], "/overlayx/a");
    const auto& log = sdkstub::Calls();
    EXPECT_EQ(Written([&](std::FILE* out) { tool::WriteRunDocument(out, log, paths, nullptr, 0); }),
              tool::JsonText(Document(calls, nullptr, 0, nullptr), 2) + "\n");
    tool::FailingPlace place;
    place.file = "/config/sys.ini";
    place.key = "model:gModelName";
    EXPECT_EQ(Written([&](std::FILE* out) {
                  tool::WriteRunDocument(out, log, paths, "void f()", 42, &place);
              }),
              tool::JsonText(Document(calls, "void f()", 42, &place), 2) + "\n");
    // An empty log must still give an empty calls array, and a fatal end with no place gives null
    // for file and key.
    EXPECT_EQ(
        Written([&](std::FILE* out) { tool::WriteRunDocument(out, {}, paths, "void f()", 7); }),
        Document(sdkstub::Json::array(), "void f()", 7, nullptr).dump(2) + "\n");
    sdkstub::Reset();
}

TEST(JsonStreamTest, SourcesFollowEachCallsOwnMembers) {
    samplelog::Record();
    const sdkstub::Json calls = sdkstub::CallsToJson();
    sdkstub::Json sources = sdkstub::Json::array();
    // sources runs parallel to the calls, entry i for call i. Call 1 gets an empty array, which
    // must be written out and not dropped.
    for (size_t i = 0; i < calls.size(); ++i)
        sources.push_back(i == 1 ? sdkstub::Json::array()
                                 : sdkstub::Json{{{"m", {{"file", "/a.ini"}, {"line", 3}}}}});
    sdkstub::Json doc = Document(calls, nullptr, 0, nullptr);
    // Added last, the key comes after the call's own members in the expected text.
    for (size_t i = 0; i < doc["calls"].size(); ++i) doc["calls"][i]["sources"] = sources[i];
    EXPECT_EQ(Written([&](std::FILE* out) {
                  tool::WriteRunDocument(out, sdkstub::Calls(), tool::PathMap(), nullptr, 0,
                                         nullptr, &sources);
              }),
              tool::JsonText(doc, 2) + "\n");
    sdkstub::Reset();
}

// Text that is not UTF-8 has U+FFFD for its bad bytes: the document stays valid.
TEST(JsonStreamTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    // In order: a byte UTF-8 never uses, an overlong form of "/", the surrogate U+D800, a code
    // point above U+10FFFF (0x110000), and a three-byte sequence cut short.
    for (const char* bad : {"\xff", "a\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        const std::string written =
            Written([&](std::FILE* out) { tool::WriteJsonString(out, bad); });
        // With exceptions off, a text that does not parse gives a discarded value, which then
        // fails the is_string check.
        const nlohmann::json parsed = nlohmann::json::parse(written, nullptr, false);
        ASSERT_TRUE(parsed.is_string()) << written;
        EXPECT_NE(parsed.get<std::string>().find("\xef\xbf\xbd"), std::string::npos) << written;
    }
}

// A string that is not UTF-8 keeps its bytes in a "_bytes" sibling: in a
// record member, in a list (a mirror of it), among the arguments, in a key;
// the stream writer and JsonText write the same document, which gives every
// byte back.
struct Panel {
    char m_pPanelName[12];
    char ok[6];
    uint8_t n;
    char list[2][3];
};

// SDK_M uses the field's own name as the member name, and the order of these lines is the order of
// the members in the document, which the test below relies on.
void Describe(const Panel& r, sdkstub::Value& v) {
    SDK_M(v, r, m_pPanelName);
    SDK_M(v, r, ok);
    SDK_M(v, r, n);
    SDK_M(v, r, list);
}

TEST(JsonStreamTest, BytesThatAreNotUtf8GoBesideTheirMember) {
    const std::string name = "PNL_caf\xe9", odd = "\xff\xfe";
    // Zeroed, so that each memcpy below leaves a terminator behind its text: 8 of 12 bytes, 5 of
    // 6, 2 of 3.
    Panel panel{};
    std::memcpy(panel.m_pPanelName, name.data(), name.size());
    std::memcpy(panel.ok, "plain", 5);
    panel.n = 3;
    std::memcpy(panel.list[0], odd.data(), odd.size());
    panel.list[1][0] = 'x';
    sdkstub::Reset();
    { sdkstub::Recorder("vapi::Set").Int(1).Text(name.c_str()).Record(&panel); }
    { sdkstub::Recorder("vapi::Other").Text("plain"); }

    const std::string streamed = Written([&](std::FILE* out) {
        tool::WriteRunDocument(out, sdkstub::Calls(), tool::PathMap(), nullptr, 0);
    });
    EXPECT_EQ(streamed,
              tool::JsonText(Document(sdkstub::CallsToJson(), nullptr, 0, nullptr), 2) + "\n");
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(streamed);  // strict UTF-8
    const auto& call = doc["calls"][0];
    EXPECT_EQ(call["args"][1], "PNL_caf\xef\xbf\xbd");
    // The sibling mirrors the argument list by position, null where nothing was lost. The hex is
    // two digits a byte: 50 4e 4c 5f 63 61 66 is "PNL_caf" and e9 the bad byte. The record's place
    // is null too, since its members carry siblings of their own.
    EXPECT_EQ(call["args_bytes"],
              nlohmann::ordered_json::parse(R"([null, "504e4c5f636166e9", null])"));
    const auto& r = call["args"][2];
    EXPECT_EQ(r["m_pPanelName_bytes"], "504e4c5f636166e9");
    EXPECT_EQ(r["list_bytes"], nlohmann::ordered_json::parse(R"(["fffe", null])"));
    EXPECT_FALSE(r.contains("ok_bytes"));
    EXPECT_FALSE(doc["calls"][1].contains("args_bytes")) << "only where bytes are lost";
    // The member order: the sibling follows its member.
    EXPECT_EQ(std::next(r.begin()).key(), "m_pPanelName_bytes");

    // Read back, the bytes come again and the siblings go.
    nlohmann::ordered_json back = doc;
    // RestoreBytes changes the tree in place, so it works on a copy and doc keeps the written
    // form.
    tool::RestoreBytes(back);
    EXPECT_EQ(back["calls"][0]["args"][1], name);
    EXPECT_EQ(back["calls"][0]["args"][2]["m_pPanelName"], name);
    EXPECT_EQ(back["calls"][0]["args"][2]["list"][0], odd);
    EXPECT_FALSE(back["calls"][0].contains("args_bytes"));
    EXPECT_FALSE(back["calls"][0]["args"][2].contains("m_pPanelName_bytes"));
    sdkstub::Reset();

    // A key: the record's are identifiers, the other documents' may not be.
    sdkstub::Json keyed = {{"ok", "plain"}};
    keyed["k\xe9y"] = "v";
    const std::string written = Written([&](std::FILE* out) { tool::WriteJson(out, keyed); });
    EXPECT_EQ(written, tool::JsonText(keyed, 2));
    // For a key the sibling is named after the key as shown, plus "_key_bytes", and holds the
    // key's bytes, not the value's: 6b e9 79 is "k", the bad byte, "y".
    EXPECT_EQ(nlohmann::ordered_json::parse(written)["k\xef\xbf\xbdy_key_bytes"], "6be979");
}

}  // namespace
