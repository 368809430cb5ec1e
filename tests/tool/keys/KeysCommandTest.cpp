// systeminfo keys: the reference as text, JSON, a manual page and schemas.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ToolRun.h"

using namespace tooltest;

namespace {

// Compares file and key together, because a section name is not tied to one file role:
// "panel:PQBinPathName" is looked up under "model" and "panel:m_ucPanelDCLKDelay" under "panel".
// The result points into doc, so doc must outlive it. It is null when nothing matches, which is
// why callers assert on it before dereferencing.
const json* EntryOf(const json& doc, const std::string& file, const std::string& key) {
    for (const json& e : doc)
        if (e["file"] == file && e["key"] == key) return &e;
    return nullptr;
}

TEST_F(ToolTest, KeysJsonGivesEachKeyItsFormMemberAndDefault) {
    const SplitCommandResult all = Tool({"keys", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    const json doc = Document(all);
    ASSERT_TRUE(doc.is_array());
    // A set drops repeats and order, so the comparison fails on an absent role as well as on one
    // too many.
    std::set<std::string> files;
    for (const json& e : doc) files.insert(e["file"].get<std::string>());
    EXPECT_EQ(files, (std::set<std::string>{"sys", "model", "panel", "board", "dlc", "colormatrix",
                                            "pcmode", "tunermode", "module", "stickgamma"}));

    // From the panel step's table: each member's width, signedness and default.
    const json* delay = EntryOf(doc, "panel", "panel:m_ucPanelDCLKDelay");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ((*delay)["form"], "integer");
    EXPECT_EQ((*delay)["default"], 0);
    EXPECT_EQ((*delay)["width"], 1);
    // The range follows from the width: one unsigned byte holds 0 to 2^8 - 1 = 255.
    EXPECT_EQ((*delay)["range"], json({{"min", 0}, {"max", 255}}));
    EXPECT_EQ((*delay)["sdk"], "vapi_syscfg_fetch::SetPanelInfoCfg");
    EXPECT_EQ((*delay)["member"], "VAPI_PanelType.m_ucPanelDCLKDelay");
    // Null marks a key read without a condition; the gamma key below carries its condition as
    // text.
    EXPECT_TRUE((*delay)["when"].is_null());
    const json* ti = EntryOf(doc, "panel", "panel:m_ucTiBitMode");  // an enumeration
    ASSERT_NE(ti, nullptr);
    // A default of -1 fits because the member is signed, which is checked below.
    EXPECT_EQ((*ti)["default"], -1);
    EXPECT_EQ((*ti)["width"], 4);
    EXPECT_EQ((*ti)["signed"], true);
    const json* dither = EntryOf(doc, "panel", "panel:m_bPanelDither");
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ((*dither)["form"], "boolean");
    // The default is the number 1; nlohmann json does not compare it equal to true.
    EXPECT_EQ((*dither)["default"], 1);

    // A required path: fatal when missing, and the file it names.
    const json* pq = EntryOf(doc, "model", "panel:PQBinPathName");
    ASSERT_NE(pq, nullptr);
    EXPECT_EQ((*pq)["fatal"]["line"], 1445);
    // Nothing stands in for a required key, so its default is null rather than 0 or an empty text.
    EXPECT_TRUE((*pq)["default"].is_null());
    const json* panel = EntryOf(doc, "model", "panel:m_pPanelName");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*panel)["names"], "panel");

    // A conditional key and a numbered one.
    const json* gamma = EntryOf(doc, "panel", "gamma_table_<n>:parameter_r");
    // The lookup key holds the literal placeholder <n>, not a section number.
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ((*gamma)["when"], "GAMMA_BIN:bGammaBinFlags = 0");
    EXPECT_EQ((*gamma)["items"], 386);
    EXPECT_EQ((*gamma)["base"], 16);

    const SplitCommandResult dlc = Tool({"keys", "--json", "--file", "dlc"});
    ASSERT_EQ(dlc.status, 0) << dlc.err;
    const json dlcDoc = Document(dlc);
    EXPECT_EQ(dlcDoc.size(), 4u + 50u);  // four curves and fifty tuning values
    for (const json& e : dlcDoc) EXPECT_EQ(e["file"], "dlc");
}

TEST_F(ToolTest, KeysTextManPageSchemaAndRefusals) {
    const SplitCommandResult text = Tool({"keys", "-f", "pcmode"});
    ASSERT_EQ(text.status, 0) << text.err;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the heading.
    EXPECT_EQ(text.out.rfind("[pcmode] the PC mode table", 0), 0u) << text.out;
    // One string spans the three lines, so the key, its form and its missing rule must follow each
    // other directly, indents included.
    EXPECT_NE(text.out.find("  TotalModeCount:Count\n"
                            "      form:    integer, 8-bit unsigned member: 0 to 255\n"
                            "      missing: fatal (ASSERT FAIL line 5652)\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("[model]"), std::string::npos);

    // Keys asked for: as a step spells them, by name alone, or unknown (status 1).
    const SplitCommandResult one =
        Tool({"keys", "dlc_3:g_dlcparameters.ucDlcCurveMode", "m_wPanelWidth"});
    EXPECT_EQ(one.status, 0) << one.err;
    // Asked for as dlc_3 in lower case, the key is printed in the reference's own spelling: case
    // is ignored and the 3 is matched to <n>.
    EXPECT_NE(one.out.find("  DLC_<n>:g_DlcParameters.ucDlcCurveMode\n"), std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("  panel:m_wPanelWidth\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("[model]"), std::string::npos) << one.out;
    const SplitCommandResult none = Tool({"keys", "panel:m_wPanelWidht"});
    // Status 1 is a well-formed question about an unknown key; the usage errors below give 2.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("the library reads no key panel:m_wPanelWidht"), std::string::npos)
        << none.err;
    const SplitCommandResult module = Tool({"keys", "--json", "-f", "module", "Tuning:Any"});
    EXPECT_EQ(module.status, 0) << module.err;
    EXPECT_EQ(Document(module).size(), 4u);  // read as text, integer, boolean or byte list

    const SplitCommandResult man = Tool({"keys", "--man"});
    ASSERT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.out.rfind(".TH SYSTEMINFO-BOARD 5", 0), 0u);
    // Each part is searched for from the start of the page, so this checks presence, not order.
    for (const char* part : {".SH VALUE FORMS", ".SH FILE dlc", ".SS [DLC_<n>]",
                             ".B g_DlcParameters.u8_L_L_U", ".SH SEE ALSO"})
        EXPECT_NE(man.out.find(part), std::string::npos) << part;

    const SplitCommandResult schema = Tool({"keys", "--schema", "pcmode"});
    ASSERT_EQ(schema.status, 0) << schema.err;
    const json s = Document(schema);
    EXPECT_EQ(s["$schema"], "https://json-schema.org/draft/2020-12/schema");
    const json& count = s["properties"]["TotalModeCount"]["properties"]["Count"];
    // The integer form must be the first alternative; the order of the members inside the object
    // does not matter to the comparison.
    EXPECT_EQ(count["anyOf"][0], json({{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}));
    // Mode sections are numbered, and names are taken in any case.
    EXPECT_TRUE(s["patternProperties"].contains("^[0-9]+$"));
    // JSON Schema patterns carry no ignore-case flag, so each letter becomes a class of its two
    // cases. The anchors are needed because a pattern otherwise matches anywhere in a name.
    EXPECT_TRUE(s["patternProperties"].contains(
        "^[Tt][Oo][Tt][Aa][Ll][Mm][Oo][Dd][Ee][Cc][Oo][Uu][Nn][Tt]$"));

    // The reason is a part of the expected stderr text, not the whole of it.
    struct Refusal {
        std::vector<std::string> args;
        const char* reason;
    };
    const Refusal refusals[] = {
        {{"keys", "--file", "tuner"}, "unknown file role 'tuner'"},
        {{"keys", "--schema", "x"}, "unknown file role 'x'"},
        {{"keys", "--man", "--json"}, "exclude each other"},
        {{"keys", "--schema", "dlc", "--file", "dlc"}, "--schema names its file role"},
        {{"keys", "--man", "panel:m_wPanelWidth"}, "KEY goes with the listing"},
    };
    for (const Refusal& r : refusals) {
        const SplitCommandResult result = Tool(r.args);
        EXPECT_EQ(result.status, 2) << r.reason;
        EXPECT_NE(result.err.find(r.reason), std::string::npos) << result.err;
    }
}

}  // namespace
