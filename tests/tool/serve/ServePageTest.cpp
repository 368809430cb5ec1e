// The serve page in headless Chromium: errors that stay shown, a fatal
// edit that stays editable, dragging in plot units at two widths, points
// moved by keyboard, folding, search, and an edit that builds again only
// what it changed. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BoardTree.h"
#include "HeadlessChromium.h"
#include "ServeServer.h"

namespace {

using namespace servetest;

// The page's script run after its first render, with wait(cond) bounded
// under the browser helper's patience.
std::string AfterFirstRender(const std::string& body) {
    // The body is spliced into an async function, so a script can await and return, and what it
    // returns comes back as page.evaluated. The 75 seconds are counted once from the start of the
    // script, so all its waits share them. wait() looks every 50 ms and returns the last value of
    // cond(), which is falsy on a timeout. Scripts note updates() just before an action and wait
    // for it to rise, so an earlier render cannot pass for the answer.
    return R"JS((async () => {
  const root = document.documentElement;
  const until = Date.now() + 75000;
  const wait = async (cond) => { while (!cond() && Date.now() < until) await new Promise(r => setTimeout(r, 50)); return cond(); };
  const updates = () => Number(root.dataset.updates || 0);
  const status = () => ({ text: document.getElementById('status').textContent,
                          bad: document.getElementById('status').className === 'bad' });
  if (!await wait(() => updates() >= 1)) return { error: 'no first render' };
)JS" + body +
           "\n})()";
}

// Each test runs one script in the page through Evaluate() and checks the JSON it returns. Checks
// that hold for the whole page load, such as no unexpected browser error, are made in Evaluate()
// and so apply to each test.
class ServePageTest : public ServeTest {
protected:
    void SetUp() override {
        ServeTest::SetUp();
        // A skip in the base SetUp() returns from that function only, so it has to be asked for
        // here before going on.
        if (IsSkipped()) return;
        chromium_ = testsupport::FindChromium();
        if (chromium_.empty()) GTEST_SKIP() << "no Chromium";
    }
    // expected: the browser's own error lines this test causes (a refused
    // request, aborted heartbeats), each named by a part of its text.
    json Evaluate(const std::string& body, int width = 0,
                  const std::vector<std::string>& expected = {}) {
        // The browser gets the root of this tree as its profile directory. It is a local of the
        // call, so it outlives LoadPage() and the next call has its own.
        BoardTree profile;
        const testsupport::LoadedPage page =
            testsupport::LoadPage(chromium_, profile.Root(), url_, AfterFirstRender(body), width);
        // The checks here are EXPECT and not ASSERT: an ASSERT returns without a value, which a
        // function returning json cannot do. A failed load is therefore recorded and the call
        // still returns.
        EXPECT_TRUE(page.loaded) << page.failure;
        // An error passes if it contains one of the expected parts. With the default empty list, a
        // single browser error line fails the test. An expected part that does not turn up is no
        // failure.
        for (const std::string& error : page.errors) {
            bool known = false;
            for (const std::string& part : expected)
                known = known || error.find(part) != std::string::npos;
            EXPECT_TRUE(known) << error;
        }
        for (const std::string& r : page.requests)
            EXPECT_EQ(r.compare(0, 17, "http://127.0.0.1:"), 0) << "request elsewhere: " << r;
        // Scripts report a step that failed or timed out by returning an object with "error",
        // which names the step in the test's output.
        EXPECT_FALSE(page.evaluated.contains("error")) << page.evaluated.dump();
        return page.evaluated;
    }
    std::string chromium_;
};

TEST_F(ServePageTest, AFatalEditKeepsTheLastGoodRunEditableUntilUndone) {
    // Three edits in turn: one that stops the configuration, one made while it is stopped, and the
    // undo of the first. Each wait asks for a new update and for the expected number of pending
    // edits. The record is looked up through a function each time, so a node replaced by an update
    // is not used by mistake.
    const json e = Evaluate(R"JS(
  const plots = document.querySelectorAll('svg.plot').length;
  const records = document.querySelectorAll('#records details.record').length;
  let before = updates();
  setValue('/config/sys.ini', 'model:gModelName', '/config/model/none.ini');
  if (!await wait(() => updates() > before && state.pending.length === 1)) return { error: 'no fatal run' };
  const fatal = { status: status(), stale: !document.getElementById('stale').hidden,
                  staleText: document.getElementById('stale').textContent,
                  plots: document.querySelectorAll('svg.plot').length,
                  records: document.querySelectorAll('#records details.record').length,
                  inputs: document.querySelectorAll('#records input:not([disabled])').length };
  // Another edit is still taken while the configuration stops, in a record
  // unfolded by hand.
  const record = () => document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPQAutoNRParam"]');
  record().querySelector('summary').click();
  if (!await wait(() => record().querySelector('input[data-member="LOW2MID_THR"]'))) return { error: 'the record does not unfold' };
  const input = record().querySelector('input[data-member="LOW2MID_THR"]');
  before = updates();
  input.value = '31';
  input.dispatchEvent(new Event('change'));
  if (!await wait(() => updates() > before && state.pending.length === 2)) return { error: 'no second edit' };
  const undo = document.querySelector('#pending button.undo[data-key="model:gModelName"]');
  if (!undo) return { error: 'no undo for the fatal edit' };
  before = updates();
  undo.focus();
  undo.click();
  if (!await wait(() => updates() > before && state.pending.length === 1)) return { error: 'no undo' };
  const focusAfterUndo = document.activeElement.closest('#pending-part') ? document.activeElement.dataset.focus : null;
  return { plots, records, fatal, focusAfterUndo, after: { status: status(), stale: !document.getElementById('stale').hidden,
           pending: state.pending.map(p => p.key), run: state.run.status } };
)JS");
    const json& fatal = e["fatal"];
    EXPECT_TRUE(fatal["status"]["bad"].get<bool>());
    // A position of 0 means the text starts with this message; what follows it is left open.
    EXPECT_EQ(fatal["status"]["text"].get<std::string>().find(
                  "fatal configuration error: /config/sys.ini:18: model:gModelName names "
                  "/config/model/none.ini, which does not load"),
              0u)
        << fatal["status"];
    EXPECT_TRUE(fatal["stale"].get<bool>());
    // The counts are compared with those taken before the edit, so the test does not depend on how
    // many plots or records the board has.
    EXPECT_EQ(fatal["plots"], e["plots"]) << "the plots went with the fatal edit";
    EXPECT_EQ(fatal["records"], e["records"]);
    // Inputs that are disabled are not counted, so a page that keeps its records but locks them
    // would fail here.
    EXPECT_GT(fatal["inputs"].get<int>(), 10);
    const json& after = e["after"];
    // The run is good again although one edit is still pending: only the fatal one was taken back.
    EXPECT_EQ(after["run"], "ok");
    EXPECT_FALSE(after["stale"].get<bool>());
    EXPECT_FALSE(after["status"]["bad"].get<bool>()) << after["status"];
    // The edit made during the fatal state outlives the undo. Comparing the whole array also shows
    // that the model name is gone from it.
    EXPECT_EQ(after["pending"], json::array({"MISC_PQ_NR_CFG:LOW2MID_THR"}));
    // The focus goes on to the undo of the edit left.
    EXPECT_EQ(e["focusAfterUndo"],
              "undo:/config/model/Customer_KR55.ini:MISC_PQ_NR_CFG:LOW2MID_THR");
}

TEST_F(ServePageTest, ARefusalShowsUntilTheNextSuccessAndASilentServerWithinSeconds) {
    // The server stops (SIGSTOP) once the page holds its marker edit, and
    // goes on after the page is closed.
    std::atomic<bool> closed{false}, stopped{false};
    // Evaluate() blocks this thread until the script is done, so the stop has to come from another
    // one. It asks at most 600 times with 100 ms between, about a minute plus the time of the
    // requests, and gives up early once closed is set.
    std::thread stopper([&] {
        for (int i = 0; i < 600 && !closed; ++i) {
            httplib::Client c("127.0.0.1", port_);
            c.set_read_timeout(5);
            auto r = c.Get("/api/pending", Auth());
            // A request that fails gives a null result and is tried again. The marker is the key
            // of the second edit; the refused first one has another name and cannot set this off.
            if (r && r->status == 200 && r->body.find("m_bPanelDither") != std::string::npos) {
                // After the answer to the edit has left.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                // SIGSTOP leaves the process and its sockets in place, so the page meets a server
                // that stays silent and not one that refuses connections.
                kill(pid_, SIGSTOP);
                stopped = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The refused edit is awaited, so its status can be read at once. The second is followed by
    // the update counter, and the clock for the silence starts when its answer is shown. The two
    // expected error parts cover the 400 of the refusal and the requests given up while the server
    // is stopped.
    const json e = Evaluate(R"JS(
  let before = updates();
  await setValue('/config/panel/PNL_KR55_1920x1080.ini', 'panel:noSuchKey', '1');
  const refused = status();
  await new Promise(r => setTimeout(r, 2500));  // a heartbeat or so later
  const still = status();
  before = updates();
  setValue('/config/panel/PNL_KR55_1920x1080.ini', 'panel:m_bPanelDither', '0');
  if (!await wait(() => updates() > before)) return { error: 'no answer to the edit' };
  const ok = status();
  const since = Date.now();
  if (!await wait(() => status().text.includes('does not answer'))) return { error: 'the silence never shown' };
  return { refused, still, ok, silent: status(), seconds: (Date.now() - since) / 1000 };
)JS",
                            0, {"status of 400", "net::ERR_ABORTED"});
    // The order matters. closed ends the loop if the marker was not seen, and the join makes sure
    // no late SIGSTOP can follow the SIGCONT. No ASSERT may stand between starting the thread and
    // joining it: returning with a joinable thread ends the whole test program.
    closed = true;
    stopper.join();
    // This comes before the checks, since the last of them asks the server again and would get no
    // answer from a stopped process.
    if (stopped) kill(pid_, SIGCONT);
    EXPECT_TRUE(stopped.load());
    EXPECT_TRUE(e["refused"]["bad"].get<bool>());
    EXPECT_NE(e["refused"]["text"].get<std::string>().find("no key panel:noSuchKey"),
              std::string::npos)
        << e.dump();
    // Text and colour class are compared together, 2.5 seconds after the refusal.
    EXPECT_EQ(e["still"], e["refused"]) << "the refusal went away by itself";
    EXPECT_FALSE(e["ok"]["bad"].get<bool>()) << e["ok"];
    EXPECT_TRUE(e["silent"]["bad"].get<bool>());
    // The time runs from the answer to the edit, so it also includes the stopper's last poll and
    // its 500 ms pause before the signal.
    EXPECT_LT(e["seconds"].get<double>(), 10.0);
    // One edit is left, the marker. The refused key was not stored.
    EXPECT_EQ(Get("/api/pending").size(), 1u) << "the server did not go on";
}

TEST_F(ServePageTest, DraggingStoresThePlotValueAtAnyWidth) {
    for (const int width : {480, 1280}) {
        SCOPED_TRACE(width);
        // Both widths use the same server. Without the revert the second pass would start from the
        // 192 stored by the first, and the drag would have nothing to prove.
        Post("/api/revert", json::object());
        // Point 50 of the first editable picture-mode curve dropped where
        // the plot's own units say 192.
        const json e = Evaluate(R"JS(
  const box = () => document.querySelector('div[data-plot="picture-mode"]');
  const circle = box() && box().querySelector('circle.point[data-index="50"]');
  if (!circle) return { error: 'no point 50 to drag' };
  const plot = circle.ownerSVGElement;
  const m = plot.getScreenCTM();
  const at = v => new DOMPoint(0, 260 - 30 - (260 - 24 - 30) * v / 255).matrixTransform(m).y;
  const c = circle.getBoundingClientRect();
  const x = c.left + c.width / 2;
  const ev = (type, target, y) => target.dispatchEvent(new PointerEvent(type,
    { bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
      clientX: x, clientY: y, buttons: type === 'pointerup' ? 0 : 1 }));
  const before = updates();
  ev('pointerdown', circle, c.top + c.height / 2);
  ev('pointermove', plot, at(100));
  ev('pointermove', plot, at(192));
  ev('pointerup', plot, at(192));
  if (!await wait(() => updates() > before)) return { error: 'no update after the drag' };
  const label = box().querySelector('[data-series]').dataset.series;
  const pm = state.run.calls.filter(k => k.call === 'vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock').pop();
  return { shown: Number(box().querySelector('input[data-index="50"]').value),
           received: pm.args[0][label][50], plotWidth: plot.getBoundingClientRect().width };
)JS",
                                width);
        // The script turns a value into a height in the plot's own units, 230 - 206 * v / 255, so
        // 192 lies at about 74.9. The plot's screen matrix then gives the pixel, which differs
        // between the widths while the value does not. The drag passes through 100 first, so a
        // page that stores an earlier move and not the last would show here.
        EXPECT_EQ(e["shown"], 192) << e.dump();
        // This is the other end of the path: element 50 of the curve as the last picture-mode call
        // of the new run received it, not just what the page displays.
        EXPECT_EQ(e["received"], 192) << e.dump();
        // A plot narrower than the window shows that the narrow pass really works on a scaled
        // drawing, where pixels and plot units differ.
        if (width == 480) {
            EXPECT_LT(e["plotWidth"].get<double>(), 480.0) << "the plot is not scaled";
        }
    }
}

TEST_F(ServePageTest, ArrowKeysMoveAPointWithOneEditPerPause) {
    // The five keys are sent without a pause between them. After the first update the script waits
    // another second, so that a second edit sent late would still be counted in runs.
    const json e = Evaluate(R"JS(
  const box = document.querySelector('div[data-plot="picture-mode"]');
  const circle = box.querySelector('circle.point[data-index="50"]');
  const old = Number(box.querySelector('input[data-index="50"]').value);
  circle.focus();
  const before = updates();
  for (let i = 0; i < 5; i++)
    circle.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true, cancelable: true }));
  if (!await wait(() => updates() > before)) return { error: 'no update after the keys' };
  await new Promise(r => setTimeout(r, 1000));
  const label = box.querySelector('[data-series]').dataset.series;
  const pm = state.run.calls.filter(k => k.call === 'vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock').pop();
  const focused = document.activeElement;
  return { old, received: pm.args[0][label][50], runs: updates() - before,
           focused: focused && focused.dataset ? focused.dataset.focus : null,
           expected: circle.dataset.focus,
           unlabelled: [...document.querySelectorAll('input, select')].filter(i => !i.getAttribute('aria-label')).length };
)JS");
    // Each key press adds one, and the five add up even though no answer came between them.
    EXPECT_EQ(e["received"], e["old"].get<int>() + 5) << e.dump();
    EXPECT_EQ(e["runs"], 1) << "one edit per pause, not per key";
    // data-focus is a name and not a node. The focus may sit on a newly built circle as long as it
    // carries the name the old one had.
    EXPECT_EQ(e["focused"], e["expected"]) << "the focus left the point";
    EXPECT_EQ(e["unlabelled"], 0);
}

TEST_F(ServePageTest, FoldsWhatHasNothingToTuneAndRunsOfRowsWithNothingToEdit) {
    // Open records, groups, size and panel inputs are read before the first click, so they
    // describe the page as it was first shown. The run's button is looked up again after the click
    // because the row may have been built anew.
    const json e = Evaluate(R"JS(
  const records = [...document.querySelectorAll('#records details.record')];
  const open = records.filter(d => d.open).map(d => d.dataset.call + ' ' + d.dataset.record);
  const groups = Object.fromEntries([...document.querySelectorAll('details.curves')].map(d => [d.dataset.group, d.open]));
  const size = { elements: document.getElementsByTagName('*').length, height: root.scrollHeight };
  const panelInputs = document.querySelectorAll('details.record[data-call="vapi_syscfg_fetch::SetPanelInfoCfg"] input').length;
  // A table of records with nothing to edit, unfolded by hand: one line
  // until shown, and folded again.
  const table = () => document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetInputMux"]');
  table().querySelector('summary').click();
  if (!await wait(() => table().open && table().querySelector('tr.run button'))) return { error: 'the table does not unfold' };
  const rows = () => table().querySelectorAll('tr[data-row]').length;
  const folded = { lines: table().querySelectorAll('tr.run').length, rows: rows(), text: table().querySelector('tr.run').textContent };
  table().querySelector('tr.run button').focus();
  table().querySelector('tr.run button').click();
  const button = table().querySelector('tr.run button');
  const shown = { rows: rows(), expanded: button.getAttribute('aria-expanded'), focused: document.activeElement === button };
  button.click();
  return { records: records.length, open, groups, size, panelInputs, folded, shown, again: rows() };
)JS");
    // The records are listed in document order, each as its call and its place in the arguments,
    // so this also fixes the order.
    EXPECT_EQ(e["open"],
              json::array({"vapi_pql::SetDLCInfo arg0[0]", "vapi_pql::SetDLCInfo arg0[1]",
                           "vapi_pql::SetDLCInfo arg0[2]",
                           "vapi_syscfg_fetch::SetVolumeCurveCfgBlock arg0"}))
        << "only the records with an editable curve start unfolded";
    EXPECT_GT(e["records"].get<int>(), 20);
    // The whole object is compared: a group that is added or missing fails as well as one with the
    // wrong state.
    EXPECT_EQ(e["groups"],
              json({{"gamma", false}, {"dlc", true}, {"picture-mode", true}, {"volume", true}}));
    EXPECT_EQ(e["panelInputs"], 0) << "a folded record's rows are built when it unfolds";
    // 131,000 elements and 565,000 px when every record was laid out.
    EXPECT_LT(e["size"]["elements"].get<int>(), 10000) << e["size"];
    EXPECT_LT(e["size"]["height"].get<int>(), 20000) << e["size"];
    // One line stands for the 41 rows, and rows counts table rows in the document, so 0 means they
    // are not built and not just hidden.
    EXPECT_EQ(e["folded"]["lines"], 1);
    EXPECT_EQ(e["folded"]["rows"], 0);
    EXPECT_NE(e["folded"]["text"].get<std::string>().find("41 rows"), std::string::npos)
        << e["folded"];
    EXPECT_EQ(e["shown"]["rows"], 41);
    EXPECT_EQ(e["shown"]["expanded"], "true");
    EXPECT_TRUE(e["shown"]["focused"].get<bool>()) << "the focus left the button";
    // A second click on the same button takes the rows out of the document again.
    EXPECT_EQ(e["again"], 0);
}

// Inputs keep to what the key reference says the member holds: a signed
// 32-bit member has no bits to cut to, yet its range still binds, and the
// reference's line of help is the input's title.
TEST_F(ServePageTest, InputsKeepToTheReferenceRangeAndShowItsHint) {
    // 2147483648 is 2^31, one more than a signed 32-bit member can hold. A refused value brings no
    // update to wait for, so the script pauses 200 ms and then looks for the message and for an
    // edit sent by mistake.
    const json e = Evaluate(R"JS(
  // The box is built again when it unfolds: looked for afresh each time.
  const panel = () => document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPanelInfoCfg"]');
  panel().querySelector('summary').click();
  const input = () => panel().querySelector('input[data-member="m_ucTiBitMode"]');
  if (!await wait(() => input())) return { error: 'the panel record does not unfold' };
  const title = input().getAttribute('title'), label = input().getAttribute('aria-label');
  input().value = '2147483648';
  input().dispatchEvent(new Event('change'));
  await new Promise(r => setTimeout(r, 200));
  return { title, label, inplace: (input().parentNode.querySelector('.inplace') || {}).textContent || null,
           pending: state.pending.length };
)JS");
    // An error result has none of the keys read below, so the test ends here.
    ASSERT_FALSE(e.contains("error")) << e.dump();
    EXPECT_EQ(e["title"],
              "integer, 32-bit signed member: -2147483648 to 2147483647; missing: the default -1");
    EXPECT_NE(e["label"].get<std::string>().find("-2147483648 to 2147483647"), std::string::npos);
    EXPECT_EQ(e["inplace"],
              "m_ucTiBitMode: 2147483648 does not fit its member: -2147483648 to 2147483647");
    EXPECT_EQ(e["pending"], 0) << "a refused value is not sent";
}

// A panel name that is not UTF-8 reaches the page with its bytes beside it
// (NAME_bytes): one row, shown with U+FFFD, not a member of its own.
class ServePageBytesTest : public ServePageTest {
protected:
    // The server must not start with the fixture, because the test first rewrites the panel file
    // it is to read and then calls Start() itself.
    bool StartsAtSetUp() const override { return false; }
};

TEST_F(ServePageBytesTest, BytesOfAMemberAreNoRowOfTheirOwn) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    std::string text = board_.Read(panel);
    const std::string name = "= PNL_KR55_1920x1080";
    // replace() throws when given a position that was not found, so a changed board file is
    // reported here instead.
    ASSERT_NE(text.find(name), std::string::npos);
    // A lone 0xE9 byte is e with an acute accent in Latin-1 but not valid UTF-8.
    text.replace(text.find(name), name.size(), "= PNL_caf\xe9");
    // Everything from the last checksum mark to the end goes, since the content it was made for
    // has changed. The tool's crc update is run on the file next.
    text.erase(text.rfind("#@CRC="));
    board_.Write(panel, text);
    ASSERT_EQ(testsupport::RunCommandSplit(
                  testsupport::ToolCommandLine({"crc", "update", "--root", board_.Root(), panel}))
                  .status,
              0);
    // The backup gets the file as the tool left it, which is why it is read again and not written
    // from text. Doing this before the checksum update would leave the two copies different.
    board_.Write("/CustomerBackup/panel/PNL_KR55_1920x1080.ini", board_.Read(panel));
    Start();
    const json e = Evaluate(R"JS(
  const panel = () => document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPanelInfoCfg"]');
  panel().querySelector('summary').click();
  const row = name => panel().querySelector('tr[data-row="' + name + '"]');
  if (!await wait(() => row('m_pPanelName'))) return { error: 'the panel record does not unfold' };
  return { bytesRow: row('m_pPanelName_bytes') !== null,
           shown: row('m_pPanelName').querySelector('td[data-member]').textContent };
)JS");
    ASSERT_FALSE(e.contains("error")) << e.dump();
    // The script waits for the row of the name itself first, so a missing bytes row means it was
    // left out and not that the table was not built yet.
    EXPECT_FALSE(e["bytesRow"].get<bool>());
    // The three bytes are U+FFFD in UTF-8, in the place of the one invalid byte.
    EXPECT_EQ(e["shown"], "PNL_caf\xef\xbf\xbd");
}

TEST_F(ServePageTest, SearchJumpsToAKeyAValueOrACurveAndUnfoldsWhatHoldsIt) {
    // At a phone's width too, where the section list and a taller header
    // sit above the page.
    for (const int width : {480, 1280}) {
        // The page is loaded anew for each width, so records unfolded by the first pass are folded
        // again in the second.
        SCOPED_TRACE(width);
        const json e = Evaluate(R"JS(
  const box = document.getElementById('search');
  const type = text => { box.focus(); box.value = text; box.dispatchEvent(new Event('input')); };
  const key = name => box.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
  const where = () => {
    const a = document.activeElement, r = a.getBoundingClientRect(), rec = a.closest('details.record');
    return { tag: a.tagName, key: a.dataset.key || null, call: rec ? rec.dataset.call : null, open: rec ? rec.open : null,
             hit: Boolean(a.closest('.hit')),
             inView: r.top >= document.querySelector('header').getBoundingClientRect().bottom && r.bottom <= innerHeight };
  };
  const panel = document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPanelInfoCfg"]');
  const folded = !panel.open;
  type('panel:m_bPanelDither');
  const listed = [...document.querySelectorAll('#found button')].map(b => b.textContent);
  key('Enter');
  const byKey = { ...where(), listHidden: document.getElementById('found').hidden };
  // A value in a table's folded run of rows, through the list of matches
  // by keyboard.
  type('SetInputMux 80');
  key('ArrowDown');
  const first = document.activeElement;
  const fromList = first.tagName === 'BUTTON' && first.closest('#found') !== null;
  first.click();
  const row = document.activeElement;
  const byValue = { ...where(), fromList, cells: [...row.cells].map(c => c.textContent),
                    rows: row.closest('table').querySelectorAll('tr[data-row]').length };
  type('tLumaCurve2_a');
  key('Enter');
  const a = document.activeElement;
  const byCurve = { ...where(), plot: a.closest('[data-plot]') ? a.closest('[data-plot]').dataset.plot : null, value: a.value };
  return { folded, listed, byKey, byValue, byCurve };
)JS",
                                width);
        // The panel record must start folded, or finding it open after the search would show
        // nothing.
        EXPECT_TRUE(e["folded"].get<bool>());
        ASSERT_FALSE(e["listed"].empty());
        EXPECT_NE(e["listed"][0].get<std::string>().find("m_bPanelDither"), std::string::npos)
            << e["listed"];
        // Enter in the search box goes straight to a match. In view means that the focused element
        // starts below the bottom edge of the header and ends within the window, so one hidden
        // behind the header fails.
        const json& byKey = e["byKey"];
        EXPECT_EQ(byKey["key"], "panel:m_bPanelDither") << byKey;
        EXPECT_EQ(byKey["call"], "vapi_syscfg_fetch::SetPanelInfoCfg");
        EXPECT_TRUE(byKey["open"].get<bool>());
        EXPECT_TRUE(byKey["hit"].get<bool>());
        EXPECT_TRUE(byKey["inView"].get<bool>()) << "not scrolled to";
        EXPECT_TRUE(byKey["listHidden"].get<bool>());
        const json& byValue = e["byValue"];
        // The arrow key moved the focus out of the box onto a button of the list, and the match
        // was opened from there.
        EXPECT_TRUE(byValue["fromList"].get<bool>());
        EXPECT_EQ(byValue["call"], "vapi_syscfg_fetch::SetInputMux") << byValue;
        EXPECT_TRUE(byValue["open"].get<bool>());
        EXPECT_TRUE(byValue["hit"].get<bool>());
        EXPECT_TRUE(byValue["inView"].get<bool>());
        // The size is checked first because the third cell is read next.
        ASSERT_EQ(byValue["cells"].size(), 4u) << byValue;
        EXPECT_EQ(byValue["cells"][2], "80");
        // Going to one row opens the whole run it belongs to, all 41 rows, and not that row alone.
        EXPECT_EQ(byValue["rows"], 41) << "the run of rows holding it did not unfold";
        const json& byCurve = e["byCurve"];
        // A curve's name leads to the selector of its plot, and the selector must already stand on
        // that curve.
        EXPECT_EQ(byCurve["tag"], "SELECT") << byCurve;
        EXPECT_EQ(byCurve["plot"], "dlc-0");
        EXPECT_EQ(byCurve["value"], "tLumaCurve2_a") << "the curve found is not the one to edit";
    }
}

TEST_F(ServePageTest, AnEditBuildsAgainOnlyWhatItChangedAndKeepsFocusAndScroll) {
    // The script marks live nodes with a data attribute. A node built again would lack the mark,
    // and one taken out is no longer connected, so survived() tells kept from rebuilt even when
    // both look the same. Each edit waits for an update and for serveBusy() to clear, so the page
    // is compared once it has settled. Positions are taken after scrolling and focusing, so the
    // script's own scrolling does not count as movement.
    const json e = Evaluate(R"JS(
  const nr = () => document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPQAutoNRParam"]');
  nr().querySelector('summary').click();
  if (!await wait(() => nr().querySelector('input[data-member="LOW2MID_THR"]'))) return { error: 'the record does not unfold' };
  // Nodes the edit has nothing to do with, marked.
  const kept = { dlc: document.querySelector('details.record[data-call="vapi_pql::SetDLCInfo"][data-record="arg0[1]"]'),
                 panel: document.querySelector('details.record[data-call="vapi_syscfg_fetch::SetPanelInfoCfg"]'),
                 plot: document.querySelector('div[data-plot="dlc-0"]'),
                 group: document.querySelector('details.curves[data-group="dlc"]'),
                 section: document.querySelector('#section-list li:last-child') };
  // A member of a record: its row is built again, its record and the
  // record's other rows are kept.
  const input = nr().querySelector('input[data-member="LOW2MID_THR"]');
  const row = input.closest('tr');
  kept.record = nr();
  kept.otherRow = [...nr().querySelectorAll('tr[data-row]')].find(r => r !== row);
  for (const n of Object.values(kept)) n.dataset.marker = 'kept';
  const survived = () => Object.fromEntries(Object.entries(kept).map(([k, n]) => [k, n.isConnected && n.dataset.marker === 'kept']));
  const edit = async (input, value) => {
    input.focus();
    input.value = value;
    const before = updates();
    input.dispatchEvent(new Event('change'));
    return wait(() => updates() > before && !window.serveBusy());
  };
  input.scrollIntoView({ block: 'center' });
  // Where the control in use is on the screen, before and after.
  const at = () => document.activeElement.getBoundingClientRect().top;
  input.focus();
  let place = at();
  if (!await edit(input, String(Number(input.value) + 1))) return { error: 'no answer to the edit' };
  const record = { kept: survived(), replaced: !row.isConnected,
                   focus: document.activeElement.dataset.focus || null, expected: input.dataset.focus,
                   moved: Math.abs(at() - place), pending: state.pending.length,
                   received: nr().querySelector('td[data-member="LOW2MID_THR"]').textContent, typed: input.value };
  // A point of a curve, far down its table: its plot is built again.
  const plot = () => document.querySelector('div[data-plot="picture-mode"]');
  const oldPlot = plot();
  const point = oldPlot.querySelector('input[data-index="80"]');
  point.scrollIntoView({ block: 'center' });
  const points = oldPlot.querySelector('.points').scrollTop;
  point.focus();
  place = at();
  if (!await edit(point, String(Number(point.value) === 0 ? 1 : Number(point.value) - 1))) return { error: 'no answer to the point' };
  const curve = { kept: survived(), replaced: !oldPlot.isConnected, focus: document.activeElement.dataset.focus || null,
                  expected: point.dataset.focus, moved: Math.abs(at() - place), points,
                  pointsAfter: plot().querySelector('.points').scrollTop };
  return { record, curve };
)JS");
    const json& record = e["record"];
    EXPECT_EQ(record["pending"], 1) << record;
    // The marked nodes include the edited record itself and another of its rows, so rebuilding the
    // whole record would fail here.
    for (const auto& [node, kept] : record["kept"].items())
        EXPECT_TRUE(kept.get<bool>()) << node << " was built again";
    EXPECT_TRUE(record["replaced"].get<bool>()) << "the edited row was not built again";
    // The old input is out of the document but still holds the typed value, which is compared with
    // the received value in the new row.
    EXPECT_EQ(record["received"], record["typed"]);
    EXPECT_EQ(record["focus"], record["expected"]);
    // Up to 2 pixels are allowed for rounding in the layout.
    EXPECT_LT(record["moved"].get<double>(), 2) << "the control moved on the screen";
    const json& curve = e["curve"];
    // The same marks are checked after the second edit, which changes a curve: the other plot, its
    // group and the record edited before must all have stayed. The point's value is lowered by
    // one, or raised from 0 to 1, so the edit is a real change and stays out of the negative.
    for (const auto& [node, kept] : curve["kept"].items())
        EXPECT_TRUE(kept.get<bool>()) << node << " was built again";
    EXPECT_TRUE(curve["replaced"].get<bool>());
    EXPECT_EQ(curve["focus"], curve["expected"]);
    EXPECT_LT(curve["moved"].get<double>(), 2) << "the point moved on the screen";
    // The table must really have been scrolled. With both positions at 0 the next check would hold
    // even if the rebuilt table had lost its place.
    EXPECT_GT(curve["points"].get<double>(), 0);
    EXPECT_EQ(curve["pointsAfter"], curve["points"]) << "the points table scrolled back";
}

}  // namespace
