// systeminfo report: the page against the records the SDK received, on the
// example board, a tree with a fatal error, a comparison of two trees, and
// the page of the example board in headless Chromium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "BoardTree.h"
#include "HeadlessChromium.h"

using nlohmann::json;
using testsupport::BoardTree;
using testsupport::SplitCommandResult;

namespace {

// Keeps stdout, stderr and the exit status apart, so that a test can require an empty stdout while
// it reads the message on stderr. The first argument is the subcommand.
SplitCommandResult Tool(const std::vector<std::string>& args) {
    return testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
}

// Replaces the value of the one line "key = ..." of a board file.
void SetValue(const BoardTree& board, const std::string& file, const std::string& key,
              const std::string& value) {
    // The key goes into the pattern as it is, so it must hold no regex characters: a name such as
    // contrast_curve[101] would be read as a character class. The anchor and the "=" after
    // optional blanks keep longer names that contain the key from matching.
    const std::string text = board.Read(file);
    const std::regex line("^" + key + "[ \t]*=.*$", std::regex::multiline);
    // A failed assertion leaves this helper but not the calling test, which goes on with the file
    // unchanged.
    ASSERT_TRUE(std::regex_search(text, line)) << key << " is not in " << file;
    // The rest of the line after "=" is replaced too, a trailing remark included. In the
    // replacement text "$" is special to regex_replace, while "&" alone is literal.
    board.Write(file, std::regex_replace(text, line, key + " = " + value));
}

// The 1-based line of "key = ..." in a board file (in section, when named);
// 0 when it is not there.
int LineOf(const BoardTree& board, const std::string& file, const std::string& key,
           const std::string& section = "") {
    std::istringstream in(board.Read(file));
    int n = 0;
    // Without a section name the whole file counts as inside, so the first matching key wins.
    bool inSection = section.empty();
    for (std::string line; std::getline(in, line);) {
        ++n;
        // The closing bracket is part of the comparison, so DLC_1 does not match a header
        // [DLC_10]. Any other header ends the section.
        if (!section.empty() && line.rfind('[', 0) == 0)
            inSection = line.rfind("[" + section + "]", 0) == 0;
        // The first character after the key that is not a blank must be the line's first "=". For
        // key tLumaCurve, a line "tLumaCurve2_b = ..." has a "2" there and is passed over. This is
        // plain text comparison, so keys with brackets work here, unlike in SetValue.
        if (inSection && line.rfind(key, 0) == 0 &&
            line.find_first_not_of(" \t", key.size()) == line.find('='))
            return n;
    }
    return 0;
}

// The blank before the name makes it match a whole attribute name: looking for "d" must not stop
// at the end of id="...". An absent attribute and an empty one both give "". Entities in the value
// are left as written.
std::string Attribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return tag.substr(start, tag.find('"', start) - start);
}

// Points are in SVG coordinates, where y grows downwards.
struct Curve {
    std::vector<std::pair<double, double>> points;  // as drawn
    bool dashed = false;
};
// The curves of each figure: figure id -> series label -> curve.
using Figures = std::map<std::string, std::map<std::string, Curve>>;

// Reads the page as text, without an HTML parser, so it relies on how the page is written:
// "<figure " and "<path " with a blank after the name, and paths closed by "/>". A repeated series
// label in one figure overwrites the earlier curve.
Figures ParseFigures(const std::string& page) {
    Figures figures;
    for (size_t at = page.find("<figure "); at != std::string::npos;
         at = page.find("<figure ", at + 1)) {
        const size_t end = page.find("</figure>", at);
        const std::string figure = page.substr(at, end - at);
        // Indexing creates the entry before any path is seen, so a figure without curves still
        // counts towards the number of figures.
        auto& curves = figures[Attribute(figure.substr(0, figure.find('>')), "data-plot")];
        for (size_t p = figure.find("<path "); p != std::string::npos;
             p = figure.find("<path ", p + 1)) {
            const std::string tag = figure.substr(p, figure.find("/>", p) - p);
            Curve curve;
            curve.dashed = tag.find("stroke-dasharray") != std::string::npos;
            std::istringstream d(Attribute(tag, "d"));
            // Each point needs its own command letter, as in "M 50 20 L 52 18", which gives (50,
            // 20) and (52, 18). Reading stops at the first group that does not fit, and the
            // shorter curve then fails the comparison of point counts.
            char command;
            double x, y;
            while (d >> command >> x >> y) curve.points.emplace_back(x, y);
            curves[Attribute(tag, "data-series")] = curve;
        }
    }
    return figures;
}

// Whole numbers become double here, to be comparable with drawn coordinates; a value that is not a
// list makes the conversion throw.
std::vector<double> Values(const json& list) { return list.get<std::vector<double>>(); }

// Searches from the end, so a later call to the same function wins over an earlier one. The result
// refers into records, which must outlive it. When the call was never made it refers to a static
// null, which callers test with is_null or rule out beforehand.
const json& LastArgs(const json& records, const std::string& call) {
    static const json kNone;
    const json& calls = records["calls"];
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if ((*it)["call"] == call) return (*it)["args"];
    return kNone;
}

// What the figures must draw, from the records: figure id -> label -> values.
using Expected = std::map<std::string, std::map<std::string, std::vector<double>>>;

// Derives figure ids and curve labels from the recorded calls alone, not from the page. A call
// that was not made adds nothing, so its figures are then expected to be absent. The tag is added
// to each label: with " (A)" and " (B)", two runs over the same map put both trees' curves into
// the same figures.
void AddExpected(Expected& out, const json& records, const std::string& tag) {
    const json& gamma = LastArgs(records, "vapi_syscfg_fetch::SetGammaTableCfg");
    if (!gamma.is_null())
        for (size_t i = 0; i < gamma[0].size(); ++i) {
            auto& fig = out["gamma-" + std::to_string(i)];
            fig["red" + tag] = Values(gamma[0][i]["u8RedTable"]);
            fig["green" + tag] = Values(gamma[0][i]["u8GreenTable"]);
            fig["blue" + tag] = Values(gamma[0][i]["u8BlueTable"]);
        }
    const json& dlc = LastArgs(records, "vapi_pql::SetDLCInfo");
    if (!dlc.is_null())
        for (size_t i = 0; i < dlc[0].size(); ++i) {
            for (const char* c : {"tLumaCurve", "tLumaCurve2_a", "tLumaCurve2_b"})
                out["dlc-" + std::to_string(i)][c + tag] = Values(dlc[0][i][c]);
            // The limit curves of the DLC sets share one figure and are told apart by label, "set
            // 0", "set 1" and so on, whereas the luma curves get a figure for each set.
            out["dlc-limit"]["set " + std::to_string(i) + tag] =
                Values(dlc[0][i]["tDlcHistogramLimitCurve"]);
        }
    const json& pm = LastArgs(records, "vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock");
    // The label is the short name and the record's member adds a suffix: "hue" is read from
    // "hue_curve".
    if (!pm.is_null())
        for (const char* c : {"contrast", "brightness", "saturation", "sharpness", "hue"})
            out["picture-mode"][c + tag] = Values(pm[0][std::string(c) + "_curve"]);
    const json& volume = LastArgs(records, "vapi_syscfg_fetch::SetVolumeCurveCfgBlock");
    if (!volume.is_null()) {
        out["volume-int"]["integer" + tag] = Values(volume[0]["u8Volume_Int"]);
        out["volume-fra"]["fraction" + tag] = Values(volume[0]["u8Volume_Fra"]);
    }
}

// Every figure draws exactly the expected curves, each point at its value:
// x evenly spaced by index, y one affine function of the value per figure.
void ExpectCurvesDrawRecords(const Figures& figures, const Expected& expected) {
    // Equal sizes here, together with finding each expected id below, mean that the page has no
    // figure beyond the expected ones. The same pair of checks is made for the curves.
    ASSERT_EQ(figures.size(), expected.size());
    for (const auto& [id, series] : expected) {
        SCOPED_TRACE("figure " + id);
        ASSERT_EQ(figures.count(id), 1u);
        const auto& drawn = figures.at(id);
        ASSERT_EQ(drawn.size(), series.size());
        // Gathered over all curves of the figure, because they must share one vertical scale; a
        // scale fitted to each curve would let two curves disagree unnoticed.
        std::vector<std::pair<double, double>> valueToY;
        for (const auto& [label, values] : series) {
            SCOPED_TRACE("curve " + label);
            ASSERT_EQ(drawn.count(label), 1u);
            const Curve& curve = drawn.at(label);
            ASSERT_EQ(curve.points.size(), values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                valueToY.emplace_back(values[i], curve.points[i].second);
                // The first two points set the step, so the check starts at the third. With x at
                // 50.0, 52.4 and 54.7 the step is 2.4 and the next distance 2.3, which is within
                // the tolerance of 0.11.
                if (i >= 2) {
                    const double step = curve.points[1].first - curve.points[0].first;
                    EXPECT_GT(step, 0);
                    EXPECT_NEAR(curve.points[i].first - curve.points[i - 1].first, step, 0.11);
                }
            }
        }
        // Pairs compare by value first, so these are the points of the lowest and highest value,
        // not of the lowest and highest y.
        auto lo = std::min_element(valueToY.begin(), valueToY.end());
        auto hi = std::max_element(valueToY.begin(), valueToY.end());
        // Equal values would also make the division below one by zero.
        if (lo->first == hi->first) continue;  // a flat figure fixes no scale
        // If 0 is drawn at y 200 and 255 at y 20, the slope is -180 / 255, about -0.706, and the
        // value 128 must lie near 200 - 90.4 = 109.6. The slope is negative because y grows
        // downwards.
        const double slope = (hi->second - lo->second) / (hi->first - lo->first);
        EXPECT_LT(slope, 0) << "higher values must be drawn higher";
        for (const auto& [value, y] : valueToY)
            EXPECT_NEAR(y, lo->second + slope * (value - lo->first), 0.11) << "value " << value;
    }
}

// GoogleTest builds a new fixture for each test, so a test may edit its tree without affecting the
// next one. Records gives the reference values and Page the text to hold against them, both from a
// tree as it stands at the call: edits must come first.
class ReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
        a.CopyExampleBoard();
    }
    // Parsing without exceptions turns bad output into a discarded value, so the failure can show
    // stdout and stderr. The exit status is not checked here, since a tree with a fatal error has
    // records to read as well.
    json Records(const BoardTree& tree) {
        SplitCommandResult r = Tool({"report", "--records", "--root", tree.Root()});
        json doc = json::parse(r.out, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << r.out << r.err;
        return doc;
    }
    // Writes the page of the given arguments to a file; its text.
    std::string Page(std::vector<std::string> args, int status) {
        // The page has one fixed place in tree a, even when the arguments name another tree, so
        // each call overwrites the page before it. The browser tests load it from there.
        const std::string file = a.Path("/report.html");
        args.insert(args.begin(), "report");
        args.insert(args.end(), {"-o", file});
        SplitCommandResult r = Tool(args);
        // A non-fatal check, as GoogleTest's ASSERT macros need a function returning void.
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(r.out, "");
        return a.Read("/report.html");
    }
    BoardTree a;
};

TEST_F(ReportCommandTest, PageDrawsTheRecordsOfTheExampleBoardAndNeedsNothingElse) {
    const json records = Records(a);
    ASSERT_EQ(records["status"], "ok");
    const std::string page = Page({"--root", a.Root()}, 0);
    ASSERT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);

    const json& panel = LastArgs(records, "vapi_syscfg_fetch::SetPanelInfoCfg")[0];
    EXPECT_NE(page.find("<td>" + panel["m_pPanelName"].get<std::string>() + "</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td>" + std::to_string(panel["m_wPanelWidth"].get<int>()) + " × " +
                        std::to_string(panel["m_wPanelHeight"].get<int>()) + "</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td>" + records["names"]["board"].get<std::string>() + "</td>"),
              std::string::npos);
    EXPECT_NE(page.find("Gamma table 0 (in use)"), std::string::npos);
    EXPECT_EQ(page.find("class=\"fatal\""), std::string::npos);
    // The PC mode table row by row, the tuners as the library holds them.
    const json& modes = LastArgs(records, "vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock")[0];
    // Guards size() - 1 and back() below, neither of which has a meaning for an empty table.
    ASSERT_FALSE(modes.empty());
    // Mode rows are numbered from 0, so the last of n rows carries n - 1; the tuner rows checked
    // below start at 1.
    EXPECT_NE(
        page.find("<tr><td>" + std::to_string(modes.size() - 1) + "</td><td>" +
                  modes.back()["resolution"].dump() + "</td><td>" + modes.back()["HFreq"].dump()),
        std::string::npos);
    ASSERT_FALSE(records["tuners"].empty());
    EXPECT_NE(page.find("<tr><td>1</td><td>" + records["tuners"][0][0].get<std::string>()),
              std::string::npos);

    Expected expected;
    AddExpected(expected, records, "");
    ExpectCurvesDrawRecords(ParseFigures(page), expected);

    // Self-contained: nothing to fetch, nothing to run.
    for (const char* outside :
         {"<script", "<link", "<img", "<iframe", " src=", " href=", "url(", "@import"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    // The namespace name is an identifier that browsers do not fetch, so it is the one text
    // starting with "http" that the page may hold. An "https" address fails the comparison at its
    // fifth character.
    const std::string svgNamespace = "http://www.w3.org/2000/svg";
    for (size_t at = page.find("http"); at != std::string::npos; at = page.find("http", at + 1))
        EXPECT_EQ(page.compare(at, svgNamespace.size(), svgNamespace), 0) << page.substr(at, 60);
}

// "-o -" is stdout; a file is replaced whole, with nothing left beside it.
TEST_F(ReportCommandTest, OutputDashIsStdoutAndAFileIsReplacedWhole) {
    const std::string page = Page({"--root", a.Root()}, 0);
    SplitCommandResult dash = Tool({"report", "--root", a.Root(), "-o", "-"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    // Two separate runs must agree byte for byte, so the page may hold nothing that changes from
    // run to run or with the place it is written to.
    EXPECT_EQ(dash.out, page);
    EXPECT_FALSE(std::filesystem::exists(a.Path("/-")));
    for (const auto& e : std::filesystem::directory_iterator(a.Root())) {
        const std::string name = e.path().filename().string();
        // Fails on a longer name that starts with report.html, such as report.html.tmp, and lets
        // the board's own entries pass.
        EXPECT_TRUE(name == "report.html" || name.rfind("report.html", 0) != 0) << name;
    }
}

TEST_F(ReportCommandTest, FatalErrorLeadsThePageWithWhatTheSdkReceivedBeforeIt) {
    // Gamma tables from the panel INI with a table number out of range: the
    // panel record is out, the gamma step ends the configuration.
    SetValue(a, "/config/model/Customer_KR55.ini", "bGammaBinFlags", "0");
    SetValue(a, "/config/model/Customer_KR55.ini", "gammaTableNo", "11");
    // Taken after both edits, so the signature looked for in the page is that of this very stop.
    const json records = Records(a);
    ASSERT_EQ(records["status"], "fatal");
    // Status 2 reports the fatal error, yet the page is still written and read back.
    const std::string page = Page({"--root", a.Root()}, 2);

    const size_t fatal = page.find("<section class=\"fatal\">");
    ASSERT_NE(fatal, std::string::npos);
    EXPECT_LT(fatal, page.find("<section id=\"summary\">"));
    EXPECT_NE(page.find(records["fatal"]["signature"].get<std::string>(), fatal),
              std::string::npos);
    EXPECT_NE(page.find("WRONG GAMMA TABLE NO FROM INI FILE", fatal), std::string::npos);
    // The panel call was recorded before the stop, so its values still belong on the page.
    EXPECT_NE(page.find("<td>" +
                        LastArgs(records, "vapi_syscfg_fetch::SetPanelInfoCfg")[0]["m_pPanelName"]
                            .get<std::string>() +
                        "</td>"),
              std::string::npos);
    EXPECT_NE(page.find("The SDK received no gamma table before the fatal configuration error."),
              std::string::npos);
    EXPECT_NE(page.find("No tuner mode table"), std::string::npos);
    EXPECT_TRUE(ParseFigures(page).empty());
}

TEST_F(ReportCommandTest, DiffDrawsTheSecondTreeDashedOverTheFirstAndMarksChangedValues) {
    BoardTree b;
    b.CopyExampleBoard();
    SetValue(b, "/config/model/Customer_KR55.ini", "gammabinfileIndex", "1");  // the warm table
    SetValue(b, "/config/panel/PNL_KR55_1920x1080.ini", "m_wPanelHTotal", "2250");
    const json recordsA = Records(a), recordsB = Records(b);
    // Makes sure that the edit reaches the records; with equal gamma tables the comparison of the
    // two trees' curves would prove little.
    ASSERT_NE(LastArgs(recordsA, "vapi_syscfg_fetch::SetGammaTableCfg"),
              LastArgs(recordsB, "vapi_syscfg_fetch::SetGammaTableCfg"));
    const std::string page = Page({"--root", a.Root(), "--diff", b.Root()}, 0);

    Expected expected;
    // Each figure now expects its curves twice, for example "red (A)" and "red (B)", and both
    // trees have to fit one scale.
    AddExpected(expected, recordsA, " (A)");
    AddExpected(expected, recordsB, " (B)");
    const Figures figures = ParseFigures(page);
    ExpectCurvesDrawRecords(figures, expected);
    // Dashed must hold exactly for labels ending in " (B)", so a dashed curve of the first tree
    // fails as well. The length test keeps the substr start from wrapping below zero.
    for (const auto& [id, curves] : figures)
        for (const auto& [label, curve] : curves)
            EXPECT_EQ(curve.dashed, label.size() > 4 && label.substr(label.size() - 4) == " (B)")
                << id << label;

    // Each value followed by its source: the same lines in both trees here.
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    // Builds the source cell with the path once and then the line numbers, in the form "file:12,
    // 13, 14". Lines are looked up in tree a for both columns, which works because SetValue
    // changes a value without moving its line.
    auto lines = [&](const std::vector<std::string>& keys) {
        std::string text = "<td class=\"source\">" + panel + ":";
        for (size_t i = 0; i < keys.size(); ++i)
            text += (i ? ", " : "") + std::to_string(LineOf(a, panel, keys[i]));
        return text + "</td>";
    };
    const std::string hTotal = lines({"m_wPanelMinHTotal", "m_wPanelHTotal", "m_wPanelMaxHTotal"});
    const std::string size = lines({"m_wPanelWidth", "m_wPanelHeight"});
    // One changed part, 2200 against 2250, marks the whole row; the resolution row below is equal
    // in both trees and carries no class.
    EXPECT_NE(page.find("<tr class=\"differs\"><td>H total (min / typ / max)</td><td>2100 / 2200 / "
                        "2360</td>" +
                        hTotal + "<td>2100 / 2250 / 2360</td>" + hTotal + "</tr>"),
              std::string::npos)
        << hTotal;
    EXPECT_NE(page.find("<tr><td>resolution</td><td>1920 × 1080</td>" + size +
                        "<td>1920 × 1080</td>" + size + "</tr>"),
              std::string::npos);
    EXPECT_NE(page.find("The same in both trees."), std::string::npos);  // the PC mode table
}

TEST_F(ReportCommandTest, ValuesAndCurvesShowTheLineOfTheirKeyOrDefault) {
    // Lines moved down by three and one key taken out: the page follows the file.
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    const std::string model = "/config/model/Customer_KR55.ini";
    const std::string dlc = "/config/DLC/DLC.ini";
    std::string text = a.Read(panel);
    // The newline goes with the line, so no blank line stays behind. With the three lines put on
    // top, keys before the removed one move down by three and those after it by two.
    text = std::regex_replace(
        text, std::regex("^m_ucPanelAspectRatio[ \t]*=.*\n", std::regex::multiline), "");
    a.Write(panel, "; moved\n; down\n; three\n" + text);
    const std::string page = Page({"--root", a.Root()}, 0);
    // Computes the expected source from the edited file instead of fixing a number. A line above 3
    // also proves that the key was found, as LineOf gives 0 otherwise, and that it lies below the
    // lines added to the panel file.
    auto at = [&](const std::string& file, const std::string& key,
                  const std::string& section = "") {
        const int line = LineOf(a, file, key, section);
        EXPECT_GT(line, 3) << key;
        return file + ":" + std::to_string(line);
    };
    // The aspect ratio is the key taken out above, so its row shows the value 0 and "default" in
    // place of a file and line. A section is named for bEnabled so that the same key elsewhere
    // cannot be taken for it.
    const struct {
        std::string row, value, source;
    } rows[] = {
        {"panel name", "PNL_KR55_1920x1080", at(panel, "m_pPanelName")},
        {"dual port", "1", at(panel, "m_bPanelDualPort")},
        {"aspect ratio", "0", "default"},
        {"curve enabled", "1", at(model, "bEnabled", "VolumeCurve")},
    };
    for (const auto& r : rows)
        EXPECT_NE(page.find("<tr><td>" + r.row + "</td><td>" + r.value +
                            "</td><td class=\"source\">" + r.source + "</td></tr>"),
                  std::string::npos)
            << r.row << " from " << r.source;
    // Under each curve's legend, in its own figure.
    const struct {
        std::string figure, curve, source;
    } curves[] = {
        {"picture-mode", "contrast", at(panel, "contrast_curve[101]")},
        {"picture-mode", "hue", at(panel, "hue_curve[101]")},
        {"volume-int", "integer", at(model, "u8Volume_Int[101]")},
        {"volume-fra", "fraction", at(model, "u8Volume_Fra[101]")},
        // Each DLC set's curves from its own section.
        {"dlc-1", "tLumaCurve2_b", at(dlc, "tLumaCurve2_b", "DLC_1")},
        {"dlc-2", "tLumaCurve", at(dlc, "tLumaCurve", "DLC_2")},
    };
    for (const auto& c : curves) {
        // Cuts out the one figure first, so a label or source that appears under another figure
        // cannot satisfy the checks.
        const size_t begin = page.find("<figure data-plot=\"" + c.figure + "\">");
        ASSERT_NE(begin, std::string::npos) << c.figure;
        const std::string figure = page.substr(begin, page.find("</figure>", begin) - begin);
        EXPECT_NE(
            figure.find("<tspan x=\"50.0\">" + c.curve + "</tspan></text><text class=\"source\" "),
            std::string::npos)
            << c.curve;
        EXPECT_NE(figure.find(">from " + c.source + "</tspan>"), std::string::npos)
            << c.curve << " from " << c.source;
    }
}

TEST_F(ReportCommandTest, NameWithMarkupCharactersReachesThePageEscaped) {
    SetValue(a, "/config/panel/PNL_KR55_1920x1080.ini", "m_pPanelName", "PNL<b>KR55 & 'x' \"y\"");
    // The records must hold the name unescaped; otherwise the page could look right because the
    // name had been changed earlier.
    ASSERT_EQ(LastArgs(Records(a), "vapi_syscfg_fetch::SetPanelInfoCfg")[0]["m_pPanelName"],
              "PNL<b>KR55 & 'x' \"y\"");
    const std::string page = Page({"--root", a.Root()}, 0);
    EXPECT_NE(page.find("<tr><td>panel name</td><td>PNL&lt;b&gt;KR55 &amp; &#39;x&#39; "
                        "&quot;y&quot;</td>"),
              std::string::npos);
    // The blank after "&" keeps this from matching "&amp;". Since "<b>" is searched for in the
    // whole page, the page itself may not use that element either.
    for (const char* raw : {"<b>", "KR55 & ", "'x'", "\"y\""})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
}

TEST_F(ReportCommandTest, UsageErrorsAndUnwritableOutputWriteNoPage) {
    const std::string missing = a.Path("/no/such/tree");
    // Each message is a part of stderr. Where a path is at fault, the message is built with it, so
    // the error has to name the right tree.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"report", "--records", "--root", a.Root(), "--diff", a.Root()},
         "--records prints one tree"},
        {{"report", "--root", missing}, "no board tree at '" + missing + "'"},
        {{"report", "--root", a.Root(), "--diff", missing}, "no board tree at '" + missing + "'"},
        {{"report", "--root", a.Root(), "-o"}, "-o needs a value"},
        {{"report", "--root", a.Root(), "-o", a.Path("/no/dir/page.html")}, "cannot write"},
    };
    for (const auto& c : cases) {
        SplitCommandResult r = Tool(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The output's directory must not be created on the way to the error.
    EXPECT_FALSE(a.Exists("/no/dir/page.html"));
}

TEST_F(ReportCommandTest, ExampleBoardPageLoadsInHeadlessChromiumWithEveryCurve) {
    const std::string chromium = testsupport::FindChromium();
    if (chromium.empty())
        GTEST_SKIP() << "no chromium on PATH (scripts/setup.sh installs it; SYSTEMINFO_CHROMIUM "
                        "names another)";
    const json records = Records(a);
    const std::string page = Page({"--root", a.Root()}, 0);
    Expected expected;
    AddExpected(expected, records, "");

    // Each <svg> element as written, to be parsed as a document of its own.
    json sources = json::array();
    // The 6 is the length of "</svg>", so each piece includes its closing tag and can be parsed on
    // its own.
    for (size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1))
        sources.push_back(page.substr(at, page.find("</svg>", at) + 6 - at));
    // JSON is valid as a JavaScript literal, so the list of sources is pasted in as it is. HTML
    // parsing forgives bad markup and supplies the SVG namespace itself; parsing each piece again
    // as XML shows unclosed tags and a namespace that was not declared. A path with unusable data
    // has length 0 and is not counted as drawn.
    const std::string expression = R"((() => {
        const figures = {};
        for (const f of document.querySelectorAll('figure[data-plot]')) {
            const paths = [...f.querySelectorAll('svg path')];
            figures[f.dataset.plot] = {
                curves: paths.length,
                drawn: paths.filter(p => p.getTotalLength() > 0).length,
                width: f.querySelector('svg').getBoundingClientRect().width,
            };
        }
        const malformed = )" + sources.dump() +
                                   R"(.filter(text => {
            const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
            return doc.getElementsByTagName('parsererror').length > 0 ||
                   doc.documentElement.namespaceURI !== 'http://www.w3.org/2000/svg';
        }).length;
        return {title: document.title, figures, svgs: document.querySelectorAll('svg').length, malformed};
    })())";

    a.MakeDir("/chromium-profile");
    const testsupport::LoadedPage loaded = testsupport::LoadPage(
        chromium, a.Path("/chromium-profile"), "file://" + a.Path("/report.html"), expression);
    ASSERT_TRUE(loaded.loaded) << loaded.failure << "\n"
                               << a.Read("/chromium-profile/chromium.log");
    EXPECT_EQ(loaded.failure, "");
    EXPECT_TRUE(loaded.errors.empty()) << json(loaded.errors).dump(2);
    // Adds to the text search in the page test: here the loaded page is seen to request nothing.
    EXPECT_TRUE(loaded.requests.empty()) << json(loaded.requests).dump(2);

    const json& seen = loaded.evaluated;
    ASSERT_TRUE(seen.is_object()) << seen.dump();
    EXPECT_EQ(seen["title"], "Board report: " + a.Root());
    // The browser must build as many svg elements as the text holds, so none was lost or added
    // while parsing.
    EXPECT_EQ(seen["svgs"], sources.size());
    EXPECT_EQ(seen["malformed"], 0);
    ASSERT_EQ(seen["figures"].size(), expected.size()) << seen.dump();
    for (const auto& [id, curves] : expected) {
        const json& figure = seen["figures"][id];
        // Both counts are needed: the first finds an absent or extra path, the second one that is
        // present but draws nothing.
        EXPECT_EQ(figure["curves"], curves.size()) << id;
        EXPECT_EQ(figure["drawn"], curves.size()) << id;
        EXPECT_GT(figure["width"].get<double>(), 300) << id;
    }

    // The screenshot stays beside the test's build for people to look at.
    ASSERT_GT(loaded.png.size(), 8u);
    EXPECT_EQ(std::string(loaded.png.begin(), loaded.png.begin() + 4), "\x89PNG");
    // The path is relative to the working directory; the absolute one is printed below.
    std::filesystem::create_directories("artefacts");
    std::ofstream("artefacts/report-example-board.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(loaded.png.data()),
               static_cast<std::streamsize>(loaded.png.size()));
    std::printf("screenshot: %s\n",
                std::filesystem::absolute("artefacts/report-example-board.png").c_str());
}

TEST_F(ReportCommandTest, EveryTextStaysInsideItsPlotAndPlotsFillTheirWidthInChromium) {
    const std::string chromium = testsupport::FindChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH";
    BoardTree b;
    b.CopyExampleBoard();
    SetValue(b, "/config/model/Customer_KR55.ini", "gammabinfileIndex", "1");
    // Each text's box inside its <svg>'s box; the frame's width against the
    // svg's; the curves' right end against the frame's (the axis ends with them).
    const std::string expression = R"((() => {
        const out = [];
        for (const f of document.querySelectorAll('figure[data-plot]')) {
            const svg = f.querySelector('svg').getBoundingClientRect();
            const frame = f.querySelector('rect.frame').getBoundingClientRect();
            const outside = [...f.querySelectorAll('text')].filter(t => {
                const r = t.getBoundingClientRect();
                return r.left < svg.left - 0.5 || r.right > svg.right + 0.5 ||
                       r.top < svg.top - 0.5 || r.bottom > svg.bottom + 0.5;
            }).map(t => t.textContent);
            const ends = [...f.querySelectorAll('path.curve')].map(p => p.getBoundingClientRect().right);
            out.push({id: f.dataset.plot, outside, texts: f.querySelectorAll('text').length,
                      svgWidth: svg.width, frameWidth: frame.width,
                      frameRight: frame.right, curvesRight: Math.max(...ends)});
        }
        return out;
    })())";
    // The comparison is a case of its own because its labels are longer and its curves twice as
    // many, which leaves less room for the text.
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"one tree", {"--root", a.Root()}},
        {"--diff", {"--root", a.Root(), "--diff", b.Root()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called for the file it writes; the second case replaces the page of the first, which has
        // been measured by then.
        Page(c.args, 0);
        // Gives each case its own browser profile: "--diff" starts with a dash and gets profile-b,
        // "one tree" gets profile-a.
        const std::string profile =
            a.Path(std::string("/profile-") + (c.name[0] == '-' ? "b" : "a"));
        std::filesystem::create_directories(profile);
        const testsupport::LoadedPage loaded = testsupport::LoadPage(
            chromium, profile, "file://" + a.Path("/report.html"), expression);
        ASSERT_TRUE(loaded.loaded) << loaded.failure;
        ASSERT_TRUE(loaded.evaluated.is_array()) << loaded.evaluated.dump();
        // With an empty list the loop below would check nothing and pass.
        ASSERT_FALSE(loaded.evaluated.empty());
        for (const json& figure : loaded.evaluated) {
            SCOPED_TRACE(figure["id"].get<std::string>());
            EXPECT_TRUE(figure["outside"].empty()) << figure["outside"].dump();
            // Without a minimum number of texts, a figure with no text at all would pass the check
            // above.
            EXPECT_GT(figure["texts"].get<int>(), 4);
            // For an svg 600 wide the frame must be wider than 510.
            EXPECT_GT(figure["frameWidth"].get<double>(), 0.85 * figure["svgWidth"].get<double>());
            // The curves must end within 2 pixels of the frame's right edge, neither stopping
            // short nor running over it.
            EXPECT_NEAR(figure["curvesRight"].get<double>(), figure["frameRight"].get<double>(), 2);
        }
    }
}

}  // namespace
