// Bytes that are not UTF-8 in an INI file: every JSON document stays valid
// (each bad byte as U+FFFD), text output keeps the bytes, nothing aborts.
#include <gtest/gtest.h>

#include "ToolRun.h"

using namespace tooltest;

namespace {

const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";

TEST_F(ToolTest, BytesThatAreNotUtf8KeepEveryDocumentValid) {
    const std::string name = "PNL_caf\xe9\xff";
    ASSERT_EQ(Tool({"set", "--root", Root(), "-q", "panel", "panel:m_pPanelName", name}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;  // -1: any but an abort
        bool showsName;
    };
    const Case cases[] = {
        {{"run", "--root", Root(), "--json"}, 0, true},
        {{"run", "--root", Root(), "--json", "--explain"}, 0, true},
        {{"show", "--root", Root(), "--json", kPanel}, 0, true},
        {{"lint", "--root", Root(), "--json", "--notes"}, -1, false},
        {{"diff", "--json", testsupport::ExampleBoardDir(), Root()}, 1, true},
        {{"report", "--root", Root(), "--records"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        SplitCommandResult r = Tool(c.args);
        if (c.status >= 0) EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_LT(r.status, 128) << "ended by a signal";
        // The parser refuses text that is not UTF-8, so a document that
        // parses is valid.
        const json doc = json::parse(r.out, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << r.out.substr(0, 200);
        if (c.showsName)
            EXPECT_NE(r.out.find("PNL_caf\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos)
                << "each bad byte becomes U+FFFD";
    }
    // The text listing prints the name's bytes as they are.
    SplitCommandResult text = Tool({"run", "--root", Root()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("m_pPanelName = \"" + name + "\""), std::string::npos);
    SplitCommandResult get = Tool({"get", "--root", Root(), kPanel, "panel:m_pPanelName"});
    EXPECT_EQ(get.out, name + "\n");
}

}  // namespace
