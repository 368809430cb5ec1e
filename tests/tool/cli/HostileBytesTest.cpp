// Bytes that are not UTF-8 in an INI file: every JSON document stays valid
// (each bad byte as U+FFFD) and loses nothing (the "_bytes" siblings give the
// bytes back), text output keeps the bytes, nothing aborts.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ToolRun.h"

using namespace tooltest;

namespace {

const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";

// The bytes every "_bytes" sibling of the document stands for, checking on
// the way that each sits beside a member whose text it is.
void CollectBytes(const json& v, std::set<std::string>* out) {
    auto decode = [](const std::string& hex) {
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    };
    // A sibling's shape follows its member's: a string or an array of them.
    std::function<void(const json&, const json&)> sibling = [&](const json& of, const json& b) {
        if (b.is_null()) return;
        if (b.is_string()) {
            const std::string bytes = decode(b.get<std::string>());
            const std::string shown =
                json::parse(json(bytes).dump(-1, ' ', false, json::error_handler_t::replace));
            EXPECT_EQ(of, shown) << "the sibling is the member's text";
            out->insert(bytes);
            return;
        }
        ASSERT_TRUE(b.is_array() && of.is_array() && b.size() == of.size()) << b.dump();
        for (size_t i = 0; i < b.size(); ++i) sibling(of[i], b[i]);
    };
    if (v.is_array())
        for (const json& e : v) CollectBytes(e, out);
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        if (k.size() > 6 && k.compare(k.size() - 6, 6, "_bytes") == 0) {
            const std::string of = k.substr(0, k.size() - 6);
            ASSERT_TRUE(v.contains(of)) << k << " has no member beside it";
            sibling(v[of], *it);
        } else {
            CollectBytes(*it, out);
        }
    }
}

TEST_F(ToolTest, BytesThatAreNotUtf8KeepEveryDocumentValidAndWhole) {
    const std::string name = "PNL_caf\xe9\xff", key = "k\xe9y", value = "v\xe9";
    ASSERT_EQ(Tool({"set", "--root", Root(), "-q", "panel", "panel:m_pPanelName", name}).status, 0);
    SetIniValue(board_, kPanel, "panel", key, value);
    ASSERT_EQ(Tool({"crc", "update", "--root", Root(), kPanel}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;  // -1: any but an abort
        std::set<std::string> bytes;
    };
    const Case cases[] = {
        {{"run", "--root", Root(), "--json"}, 0, {name}},
        {{"run", "--root", Root(), "--json", "--explain"}, 0, {name}},
        {{"show", "--root", Root(), "--json", kPanel}, 0, {name, "panel:" + key, value}},
        {{"lint", "--root", Root(), "--json", "--notes"}, -1, {"panel:" + key}},
        {{"diff", "--json", testsupport::ExampleBoardDir(), Root()}, 1, {name}},
        {{"param", "--root", Root(), "--json", "--type", "string", "scan:" + key, value},
         -1,
         {"scan:" + key, value}},
        {{"tuners", "--root", Root(), "--json"}, 0, {}},
        {{"report", "--root", Root(), "--records"}, 0, {name}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        SplitCommandResult r = Tool(c.args);
        if (c.status >= 0) {
            EXPECT_EQ(r.status, c.status) << r.err;
        }
        EXPECT_LT(r.status, 128) << "ended by a signal";
        // The parser refuses text that is not UTF-8, so a document that
        // parses is valid.
        const json doc = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << r.out.substr(0, 200);
        std::set<std::string> found;
        CollectBytes(doc, &found);
        for (const std::string& b : c.bytes) {
            EXPECT_EQ(found.count(b), 1u)
                << "no _bytes sibling gives back "
                << json(b).dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (c.bytes.count(name) != 0) {
            EXPECT_NE(r.out.find("PNL_caf\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos)
                << "each bad byte becomes U+FFFD";
        }
    }
    // The text listing prints the name's bytes as they are.
    SplitCommandResult text = Tool({"run", "--root", Root()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("m_pPanelName = \"" + name + "\""), std::string::npos);
    SplitCommandResult get = Tool({"get", "--root", Root(), kPanel, "panel:m_pPanelName"});
    EXPECT_EQ(get.out, name + "\n");
}

}  // namespace
