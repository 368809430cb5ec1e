// systeminfo serve through a real server on 127.0.0.1: its API and its page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "BoardTree.h"
#include "HeadlessChromium.h"
#include "ServeServer.h"
#include "SystemInfo.h"

namespace {

using namespace servetest;

TEST_F(ServeTest, RefusesRequestsWithoutTheTokenOrFromElsewhere) {
    const std::string good = "/api/pending?token=" + token_;
    // Same length as the token and different from its first byte on, so the refusal can't come
    // from a length check.
    const std::string wrong = std::string(token_.size(), token_[0] == 'a' ? 'b' : 'a');
    // The token with one byte changed: a compare that kept only some bytes'
    // difference would take it.
    auto changedAt = [this](size_t i) {
        // The choice between two letters guarantees a real change: an 'a' becomes 'b', and
        // anything else becomes 'a'.
        std::string t = token_;
        t[i] = t[i] == 'a' ? 'b' : 'a';
        return t;
    };
    // Each refused row has one thing wrong. The foreign Host row, for one, uses the good URL, so
    // its 403 can come only from the Host. The last three rows show that the same checks let
    // proper requests through.
    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no token", "/api/pending", {}, 403},
        {"wrong token", "/api/pending?token=" + wrong, {}, 403},
        {"wrong header token", "/api/pending", {{"X-Token", wrong}}, 403},
        {"short token", "/api/pending?token=" + token_.substr(1), {}, 403},
        {"first byte changed", "/api/pending?token=" + changedAt(0), {}, 403},
        {"middle byte changed", "/api/pending?token=" + changedAt(token_.size() / 2), {}, 403},
        {"last byte changed", "/api/pending?token=" + changedAt(token_.size() - 1), {}, 403},
        {"foreign Host", good, {{"Host", "evil.example:" + std::to_string(port_)}}, 403},
        {"query token", good, {}, 200},
        {"header token", "/api/pending", {{"X-Token", token_}}, 200},
        {"the page", "/?token=" + token_, {}, 200},
    };
    for (const Case& c : cases) {
        auto r = Client().Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
    }
    // A POST from another origin changes nothing.
    const std::string before = board_.Read(kPanel);
    // The usual headers, which other tests post with successfully, plus a foreign Origin; that
    // addition alone must bring the 403.
    httplib::Headers foreign = Auth();
    foreign.emplace("Origin", "http://evil.example");
    auto r = Client().Post(
        "/api/set", foreign,
        json{{"file", kPanel}, {"key", "panel:m_bPanelDither"}, {"value", "0"}}.dump(),
        "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    // The refused edit must not wait in the working copy either, where a later Save would write it
    // out.
    EXPECT_TRUE(Get("/api/pending").empty());
    // The page forbids every load from elsewhere.
    auto page = Client().Get(("/?token=" + token_).c_str());
    ASSERT_TRUE(page);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_EQ(board_.Read(kPanel), before);
}

TEST_F(ServeTest, SetChangesTheWorkingCopyOnlyUntilSave) {
    const std::string before = board_.Read(kPanel);
    // The starting value has to be 1, or the 7 below would prove no change and the line replaced
    // later would not be found.
    ASSERT_EQ(PanelMember(Get("/api/run"), "m_ePanelLinkType"), 1);
    json answer =
        Post("/api/set", {{"file", kPanel}, {"key", "panel:m_ePanelLinkType"}, {"value", "7"}});
    EXPECT_EQ(PanelMember(answer["run"], "m_ePanelLinkType"), 7);
    EXPECT_TRUE(answer["lint"].is_array());
    // Asked again in a request of its own: the edit lives on in the server and not just in the
    // answer to the POST.
    EXPECT_EQ(PanelMember(Get("/api/run"), "m_ePanelLinkType"), 7);
    EXPECT_EQ(board_.Read(kPanel), before) << "the tree changed before Save";
    // The SDK-level difference from the saved tree names the member.
    bool named = false;
    const json diff = Get("/api/diff");
    // In each member entry a is the saved tree's value and b the working copy's, so this edit must
    // appear as 1 against 7.
    for (const json& c : diff["calls"])
        for (const json& m : c["members"])
            named = named || (m["member"] == "arg0.m_ePanelLinkType" && m["a"] == 1 && m["b"] == 7);
    EXPECT_TRUE(named) << diff.dump();
    // The member's source is the edited line.
    const json run = Get("/api/run");
    const json* call = Call(run, "vapi_syscfg_fetch::SetPanelInfoCfg");
    ASSERT_NE(call, nullptr);
    // Sources are indexed like the call's arguments, then by member name; index 0 here is the arg0
    // of the difference above.
    const json& source = (*call)["sources"][0]["m_ePanelLinkType"];
    EXPECT_EQ(source["file"], kPanel);
    EXPECT_EQ(source["key"], "panel:m_ePanelLinkType");
    // The written value is the file's text, hence a string, where the member in the run is the
    // number 7.
    EXPECT_EQ(source["written"], "7");
    EXPECT_GT(source["line"].get<int>(), 0);

    answer = Post("/api/save", json::object());
    EXPECT_EQ(answer["check"]["status"], 0) << answer["check"].dump();
    EXPECT_TRUE(answer["pending"].empty());
    // Only the edited line and the trailer differ; the trailer is valid.
    const std::string after = board_.Read(kPanel);
    // The wanted file is built from the old text by replacing one line, so any other change that
    // Save made would show in the comparison.
    std::string expected = before;
    // The exact spacing is part of the search: Save has to keep the alignment of the line and
    // replace only the value.
    const std::string oldLine = "m_ePanelLinkType               = 1\n";
    ASSERT_NE(expected.find(oldLine), std::string::npos);
    expected.replace(expected.find(oldLine), oldLine.size(),
                     "m_ePanelLinkType               = 7\n");
    // Everything from the last checksum mark on is left out of the comparison, because the
    // checksum changes with the content. The old and new lines are equally long, so this offset
    // fits both texts.
    const size_t trailer = expected.rfind("#@CRC=");
    ASSERT_NE(trailer, std::string::npos);
    EXPECT_EQ(after.substr(0, trailer), expected.substr(0, trailer));
    // The checksum is judged by the command-line tool in a process apart from the server that
    // wrote it.
    auto crc = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"crc", "check", "--root", board_.Root(), kPanel}));
    EXPECT_EQ(crc.status, 0) << crc.out << crc.err;
    // A new run on the saved tree shows that the value reached the disk and doesn't depend on the
    // server's working copy.
    auto run2 = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"run", "--json", "--root", board_.Root()}));
    // With exceptions turned off, output that is not JSON gives a discarded value, so bad output
    // isn't thrown as a parse error here.
    EXPECT_EQ(PanelMember(json::parse(run2.out, nullptr, false), "m_ePanelLinkType"), 7);
}

TEST_F(ServeTest, RunNamesTheSourcesOfScalarsCurvesAndEachDlcSet) {
    const json run = Get("/api/run");
    const json* nr = Call(run, "vapi_syscfg_fetch::SetPQAutoNRParam");
    ASSERT_NE(nr, nullptr);
    const json& low = (*nr)["sources"][0]["LOW2MID_THR"];
    EXPECT_EQ(low["key"], "MISC_PQ_NR_CFG:LOW2MID_THR") << low.dump();
    // The text as it stands in the file, kept as a string.
    EXPECT_EQ(low["written"], "30");
    // The page's input range and field help, from the key reference.
    EXPECT_EQ(low["range"], json({{"min", 0}, {"max", 65535}}));
    EXPECT_EQ(low["hint"], "integer, 16-bit unsigned member: 0 to 65535; missing: the default 0");
    // A list read under a key with a count.
    const json* pm = Call(run, "vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock");
    ASSERT_NE(pm, nullptr);
    const json& contrast = (*pm)["sources"][0]["contrast_curve"];
    EXPECT_EQ(contrast["file"], kPanel) << contrast.dump();
    // For a list the key carries its count, here 101 items, which makes 0 to 100 the valid
    // indexes.
    EXPECT_EQ(contrast["key"], "picture_mode:contrast_curve[101]");
    EXPECT_GT(contrast["line"].get<int>(), 0);
    // Each DLC set from its own section, a missing member with its default.
    const json* dlc = Call(run, "vapi_pql::SetDLCInfo");
    ASSERT_NE(dlc, nullptr);
    // For an argument that is an array of sets, its sources are an array too, one entry for each
    // set in the same order.
    const json& sets = (*dlc)["sources"][0];
    ASSERT_TRUE(sets.is_array()) << sets.dump().substr(0, 300);
    // Equal sizes let sets[i] be read as the source of args[0][i]; the checks below depend on that
    // pairing.
    ASSERT_EQ(sets.size(), (*dlc)["args"][0].size());
    // Two sets are needed before sets[1] is read, and to show that the sections are told apart.
    ASSERT_GE(sets.size(), 2u);
    EXPECT_EQ(sets[0]["tLumaCurve"]["key"], "DLC_0:tLumaCurve");
    EXPECT_EQ(sets[1]["tLumaCurve"]["key"], "DLC_1:tLumaCurve");
    // The key is the name used in the file, which may be longer than the member's: bEnableBLE
    // comes from a dotted key.
    EXPECT_EQ(sets[1]["bEnableBLE"]["key"], "DLC_1:g_DlcParameters.bEnableBLE");
    // A member with no line in the file has a default text in its source, which must name the
    // missing key and the value used instead.
    const std::string def = sets[0]["ucDlcSepPointH"].value("default", "");
    EXPECT_NE(def.find("DLC_0:g_DlcParameters.ucDlcSepPointH is missing"), std::string::npos)
        << sets[0]["ucDlcSepPointH"].dump();
    EXPECT_NE(def.find("default 188"), std::string::npos) << def;
}

TEST_F(ServeTest, RevertDropsPendingEditsAndAFatalEditLeavesTheServerUp) {
    // sys.ini naming a model INI that does not exist ends the configuration.
    json answer = Post("/api/set", {{"file", "/config/sys.ini"},
                                    {"key", "model:gModelName"},
                                    {"value", "/config/model/none.ini"}});
    // The fatal end is reported as data in a normal answer, so the request itself still succeeds.
    EXPECT_EQ(answer["run"]["status"], "fatal") << answer["run"].dump().substr(0, 400);
    // The edit that caused the fatal run stays pending; it is neither dropped nor undone until the
    // revert. This request also shows that the server still answers.
    EXPECT_EQ(Get("/api/pending").size(), 1u);
    answer = Post("/api/revert", json::object());
    // The run in the revert's answer is made without the edit, so the configuration gets through
    // again.
    EXPECT_EQ(answer["run"]["status"], "ok");
    EXPECT_TRUE(answer["pending"].empty());
    // The bad model name was never saved, so the tree's own file can't contain it.
    EXPECT_EQ(board_.Read("/config/sys.ini").find("none.ini"), std::string::npos);
    // Comes last, since there is no server to ask after it. A clean end is required even after a
    // fatal run.
    EXPECT_TRUE(Stop()) << "the server did not end cleanly on SIGTERM";
}

TEST_F(ServeTest, RefusesEditsOutsideTheTreeMissingKeysAndMalformedBodies) {
    // This link's own path is a proper board path without "..", so it can be refused only by
    // finding where it leads.
    std::filesystem::create_symlink("/etc/hostname", board_.Path("/config/out.ini"));
    // The reason is a piece of text the answer must contain, so that a row refused on some other
    // ground does not pass. A null reason leaves the body unchecked. The "two lines" value would
    // put a second setting into the file, "a number" is valid JSON of the wrong type, and
    // "oversized" is 2 MiB of spaces (2 << 20 = 2097152 bytes), refused with 413.
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* reason;
    } cases[] = {
        {"dot-dot",
         json{{"file", "/config/../../etc/passwd"}, {"key", "a:b"}, {"value", "1"}}.dump(), 400,
         "'..'"},
        {"a link out", json{{"file", "/config/out.ini"}, {"key", "a:b"}, {"value", "1"}}.dump(),
         400, "outside the tree"},
        {"relative", json{{"file", "config/sys.ini"}, {"key", "a:b"}, {"value", "1"}}.dump(), 400,
         "board path"},
        {"missing key", json{{"file", kPanel}, {"key", "panel:noSuchKey"}, {"value", "1"}}.dump(),
         400, "no key panel:noSuchKey"},
        {"no file", json{{"file", "/config/none.ini"}, {"key", "a:b"}, {"value", "1"}}.dump(), 400,
         "no file"},
        {"two lines",
         json{{"file", kPanel}, {"key", "panel:m_bPanelDither"}, {"value", "1\nx = 2"}}.dump(), 400,
         "one line"},
        {"not JSON", "{file:", 400, "the body must be"},
        {"a number", json{{"file", kPanel}, {"key", "panel:m_bPanelDither"}, {"value", 1}}.dump(),
         400, "all strings"},
        {"oversized", std::string(2 << 20, ' '), 413, nullptr},
    };
    for (const Case& c : cases) {
        auto r = Client().Post("/api/set", Auth(), c.body, "application/json");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        // Skips the text check for the oversized row, where the status is all that is asked.
        if (c.reason != nullptr) {
            EXPECT_NE(r->body.find(c.reason), std::string::npos) << c.what << ": " << r->body;
        }
    }
    // Checked once after all rows: a refusal that had still recorded its edit would leave
    // something pending.
    EXPECT_TRUE(Get("/api/pending").empty());
}

TEST_F(ServeTest, PageShowsACutValueAndRefusesOneAtTheInput) {
    const std::string chromium = testsupport::FindChromium();
    // The page can only be tested in a real browser, so without one the test is skipped and
    // doesn't fail.
    if (chromium.empty()) GTEST_SKIP() << "no Chromium";
    // A value too wide for its member, written through the API (which takes
    // what the file may hold); the page's input refuses the same.
    Post("/api/set", {{"file", "/config/model/Customer_KR55.ini"},
                      {"key", "MISC_PQ_NR_CFG:LOW2MID_THR"},
                      {"value", "70000"}});
    BoardTree profile;
    // The script works in three steps: it records the page as first rendered, types 65536 and
    // records the refusal, then types 40 and records the result. An unmet wait returns an object
    // with an error. The updates counter tells when a render is done; the last wait needs it above
    // before + 1, so from 1 it must reach 3. The q helper searches afresh on each call, because a
    // render may replace the elements. The 300 ms pause gives an edit that was sent after all time
    // to show up in pending.
    const std::string script = R"JS((async () => {
  const root = document.documentElement;
  const until = Date.now() + 75000;  // under the helper's patience
  const wait = async (cond) => { while (!cond() && Date.now() < until) await new Promise(r => setTimeout(r, 50)); return cond(); };
  if (!await wait(() => Number(root.dataset.updates || 0) >= 1)) return { error: 'no first render' };
  const q = s => document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPQAutoNRParam"] ' + s);
  const cell = q('td[data-member="LOW2MID_THR"]');
  if (!cell) return { error: 'no field' };
  const shown = { received: cell.textContent, cut: cell.className === 'cut',
           warnings: [...document.querySelectorAll('#findings li.warning')].map(e => e.textContent),
           differences: [...document.querySelectorAll('#differences li')].map(e => e.textContent),
           plots: document.querySelectorAll('svg.plot').length,
           url: location.href };
  const before = Number(root.dataset.updates);
  q('input[data-member="LOW2MID_THR"]').value = '65536';
  q('input[data-member="LOW2MID_THR"]').dispatchEvent(new Event('change'));
  await new Promise(r => setTimeout(r, 300));
  const input = q('input[data-member="LOW2MID_THR"]');
  const refused = { inplace: (input.parentNode.querySelector('.inplace') || {}).textContent,
                    value: input.value, bad: input.classList.contains('bad'),
                    status: document.getElementById('status').textContent,
                    statusBad: document.getElementById('status').className === 'bad',
                    pending: state.pending.length, label: input.getAttribute('aria-label') };
  input.value = '40';
  input.dispatchEvent(new Event('change'));
  if (!await wait(() => Number(root.dataset.updates) > before + 1)) return { error: 'no update after 40' };
  return { shown, refused, after: { status: document.getElementById('status').textContent,
           statusBad: document.getElementById('status').className === 'bad',
           inplace: document.querySelectorAll('.inplace').length,
           received: q('td[data-member="LOW2MID_THR"]').textContent } };
})())JS";
    const testsupport::LoadedPage page =
        testsupport::LoadPage(chromium, profile.Root(), url_, script);
    ASSERT_TRUE(page.loaded) << page.failure;
    EXPECT_TRUE(page.errors.empty()) << ::testing::PrintToString(page.errors);
    for (const std::string& r : page.requests)
        EXPECT_EQ(r.compare(0, 17, "http://127.0.0.1:"), 0) << "request elsewhere: " << r;
    const json& e = page.evaluated;
    // A script that gave up says where in its error text; checking this first avoids puzzling
    // failures on absent fields below.
    ASSERT_FALSE(e.contains("error")) << e.dump();
    const json& shown = e["shown"];
    EXPECT_TRUE(shown["cut"].get<bool>()) << shown.dump();
    // 70000 is above the member's limit of 65535, and the page must show the value as written next
    // to what was received.
    EXPECT_NE(shown["received"].get<std::string>().find("cut from 70000"), std::string::npos);
    // The page may list other warnings as well, so one that names this member is enough.
    bool warned = false;
    for (const json& w : shown["warnings"])
        warned = warned || w.get<std::string>().find("LOW2MID_THR") != std::string::npos;
    EXPECT_TRUE(warned) << shown["warnings"].dump();
    // The API's edit is not saved yet, so the page must list it as a difference from the saved
    // tree.
    EXPECT_FALSE(shown["differences"].empty());
    EXPECT_GE(shown["plots"].get<int>(), 4);
    // The token must not stay in the page's address, from where it could get into the history or a
    // copied link.
    EXPECT_EQ(shown["url"].get<std::string>().find("token"), std::string::npos) << shown["url"];
    // Refused at the input, in place and in the status line, the typed
    // value kept and nothing sent.
    const json& refused = e["refused"];
    EXPECT_NE(refused["inplace"].get<std::string>().find("0 to 65535"), std::string::npos)
        << refused.dump();
    // Both places must show the same message, so comparing them also holds the status line to the
    // range checked above.
    EXPECT_EQ(refused["status"], refused["inplace"]);
    EXPECT_TRUE(refused["statusBad"].get<bool>());
    EXPECT_TRUE(refused["bad"].get<bool>());
    EXPECT_EQ(refused["value"], "65536");
    // The one pending edit is the 70000 set through the API. A 65536 that had been sent would have
    // altered that edit or the shown state instead of being stopped at the input.
    EXPECT_EQ(refused["pending"], 1);
    EXPECT_NE(refused["label"].get<std::string>().find("LOW2MID_THR"), std::string::npos);
    // The next success clears it.
    EXPECT_FALSE(e["after"]["statusBad"].get<bool>()) << e["after"].dump();
    // Counts such messages in the whole document, so none may be left at any other field either.
    EXPECT_EQ(e["after"]["inplace"], 0);
    // The whole cell text is compared: 40 fits the member, so no note about a cut may follow it.
    EXPECT_EQ(e["after"]["received"], "40");
}

// The items of a list as written ("{0, 3, 5}"), each trimmed.
std::vector<std::string> ListItems(const std::string& text) {
    // "x = {0, 3, 5}" gives "0", "3" and "5". Text without a pair of braces in the right order
    // gives an empty list, which callers must check before indexing.
    std::vector<std::string> items;
    // Taking the first opening and the last closing brace ignores whatever precedes or follows the
    // list on its line.
    const size_t open = text.find('{'), close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return items;
    std::istringstream in(text.substr(open + 1, close - open - 1));
    // A comma right before the closing brace adds no item: "{1,}" gives one, and "{}" gives none.
    for (std::string item; std::getline(in, item, ',');) {
        const size_t b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        // A blank item between commas is kept as an empty string, so the items after it keep their
        // index.
        items.push_back(b == std::string::npos ? "" : item.substr(b, e - b + 1));
    }
    return items;
}

// The newlines are dropped, so a text gives the same lines whether or not its last one ends in a
// newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ServeTest, PageDragsACurvePointAndSavesIt) {
    const std::string chromium = testsupport::FindChromium();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium";
    // Taken before the browser starts, as the reference for the line-by-line comparison after
    // Save.
    const std::string before = board_.Read(kPanel);
    // Drags point 50 of the first editable picture-mode curve with pointer
    // events, waits for the run it starts, then presses Save and waits for
    // its answer; every wait is bounded.
    const std::string script = R"JS((async () => {
  const root = document.documentElement;
  // One bound for all the waits, under the helper's patience: a sanitizer
  // build's three child runs per render may take seconds each.
  const until = Date.now() + 75000;
  const wait = async (cond) => { while (!cond() && Date.now() < until) await new Promise(r => setTimeout(r, 50)); return cond(); };
  if (!await wait(() => Number(root.dataset.updates || 0) >= 1)) return { error: 'no first render' };
  const box = () => document.querySelector('div[data-plot="picture-mode"]');
  const circle = box() && box().querySelector('circle.point[data-index="50"]');
  if (!circle) return { error: 'no point 50 to drag' };
  const svg = circle.ownerSVGElement;
  const old = Number(box().querySelector('input[data-index="50"]').value);
  const c = circle.getBoundingClientRect();
  const x = c.left + c.width / 2, y = new DOMPoint(0, 60).matrixTransform(svg.getScreenCTM()).y;
  const ev = (type, target, cy) => target.dispatchEvent(new PointerEvent(type,
    { bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
      clientX: x, clientY: cy, buttons: type === 'pointerup' ? 0 : 1 }));
  const updates = Number(root.dataset.updates);
  ev('pointerdown', circle, c.top + c.height / 2);
  ev('pointermove', svg, (c.top + y) / 2);
  ev('pointermove', svg, y);
  ev('pointerup', svg, y);
  if (!await wait(() => Number(root.dataset.updates) > updates)) return { error: 'no update after the drag' };
  const pm = state.run.calls.filter(k => k.call === 'vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock').pop();
  const label = box().querySelector('[data-series]').dataset.series;
  const shown = Number(box().querySelector('input[data-index="50"]').value);
  const received = pm.args[0][label][50];
  const differences = [...document.querySelectorAll('#differences li')].map(e => e.textContent);
  document.getElementById('save').click();
  if (!await wait(() => document.getElementById('saved').textContent !== '')) return { error: 'no answer to Save' };
  return { old, shown, received, label, differences, pending: state.pending.length,
           saved: document.getElementById('saved').textContent };
})())JS";
    // Declared outside the block so that the results outlive the browser's tree. That tree must be
    // gone before the checksum check at the end, which finds kPanel through the board root.
    testsupport::LoadedPage page;
    {
        BoardTree profile;  // the board root follows it until it goes
        page = testsupport::LoadPage(chromium, profile.Root(), url_, script);
    }
    ASSERT_TRUE(page.loaded) << page.failure;
    EXPECT_TRUE(page.errors.empty()) << ::testing::PrintToString(page.errors);
    for (const std::string& r : page.requests)
        EXPECT_EQ(r.compare(0, 17, "http://127.0.0.1:"), 0) << "request elsewhere: " << r;
    const json& e = page.evaluated;
    ASSERT_FALSE(e.contains("error")) << e.dump();
    // At 60 in the plot's units, 36 below its top of 24, on a 206 high axis up to 255.
    const int dragged = static_cast<int>(std::lround((260 - 30 - 60) / 206.0 * 255));
    // If the point already had this value, the drag would change nothing and the checks below
    // would prove nothing.
    EXPECT_NE(e["old"], dragged);
    // The input beside the plot must follow the drag, and the run's call must have received the
    // same number.
    EXPECT_EQ(e["shown"], dragged) << e.dump();
    EXPECT_EQ(e["received"], dragged) << e.dump();
    // The name of the dragged curve comes from the page, since the script takes the first editable
    // one; it is used again to recognise the changed line in the file.
    const std::string label = e["label"];
    bool named = false;
    for (const json& d : e["differences"])
        named = named || d.get<std::string>().find(label) != std::string::npos;
    EXPECT_TRUE(named) << e["differences"].dump();
    // Save empties the pending list, and its message must report status 0.
    EXPECT_EQ(e["pending"], 0) << e.dump();
    EXPECT_NE(e["saved"].get<std::string>().find("status 0"), std::string::npos) << e["saved"];

    // The tree's file: one item of one line changed, the rest of the text
    // kept, the trailer valid.
    const std::string after = board_.Read(kPanel);
    // Each text has its trailer looked up separately, because a new value with more or fewer
    // digits shifts the offset.
    const size_t trailerBefore = before.rfind("#@CRC="), trailerAfter = after.rfind("#@CRC=");
    ASSERT_NE(trailerBefore, std::string::npos);
    ASSERT_NE(trailerAfter, std::string::npos);
    const std::vector<std::string> a = Lines(before.substr(0, trailerBefore));
    const std::vector<std::string> b = Lines(after.substr(0, trailerAfter));
    // Equal line counts are needed to compare by index; an inserted or lost line would make every
    // later pair differ.
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++changed;
        // The part before the brace must match to the character, so the key and its spacing are
        // kept.
        EXPECT_EQ(a[i].substr(0, a[i].find('{')), b[i].substr(0, b[i].find('{')));
        // Position 0 means that the line begins with the curve's name, so the edit went to the
        // right key.
        EXPECT_EQ(a[i].substr(0, a[i].find('=')).find(label), 0u) << a[i].substr(0, 40);
        std::vector<std::string> wantItems = ListItems(a[i]);
        // Index 50 is written next, so the list must have at least 51 items.
        ASSERT_GT(wantItems.size(), 50u);
        wantItems[50] = std::to_string(dragged);
        // The old items with only number 50 replaced must equal the new ones. Items are trimmed,
        // so blanks around the commas are not compared.
        EXPECT_EQ(ListItems(b[i]), wantItems);
    }
    // Exactly one line: none would mean Save wrote nothing, and more that it touched other
    // settings.
    EXPECT_EQ(changed, 1);
    // The in-process parser checks the file's checksum here, where 1 is the result for a match.
    EXPECT_EQ(SystemInfo::GetInstance()->iniparser_CheckCS(kPanel), 1);
}

}  // namespace
