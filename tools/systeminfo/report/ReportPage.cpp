/*
 * Turns the recorded calls of one or two board trees into one HTML page, returned as a string.
 * RenderReportPage wraps the trees in a Trees value and appends section after section; a section
 * finds its call with LastCall, reads arguments and members through Arg and At, and shapes them
 * into tables or into Plot objects for RenderPlot. Absent data travels as a JSON null instead of
 * an error, so a run that was cut short still gives a page, with dashes and notes in the gaps. The
 * trees are only read, and the helpers share nothing but constants.
 */
#include "report/ReportPage.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "cli/JsonText.h"
#include "report/ReportSvg.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

// Colours are taken by position. The DLC luma and picture-mode curves index this directly, and the
// DLC limit curves wrap with i % 10, so that 10 must follow the length of this list.
const char* const kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
// In the order red, green, blue, which GammaSection relies on when it indexes 0, 1 and 2.
const char* const kGammaColors[] = {"#d62728", "#2ca02c", "#1f77b4"};

// Goes into the page's style element as it stands, without escaping. Its class names are repeated
// as literals in the markup built below (differs, source, fatal, missing, note, tables, plots), so
// a rename has to be made in both places.
const char* const kStyle = R"(
body { font-family: system-ui, sans-serif; margin: 1.5em 2em; color: #222; }
h1 { font-size: 1.5em; } h2 { border-bottom: 1px solid #ccc; padding-bottom: .2em; margin-top: 1.6em; }
code, pre { font-family: ui-monospace, monospace; }
table { border-collapse: collapse; margin: .5em 0; font-size: .9em; }
th, td { border: 1px solid #ccc; padding: .2em .6em; text-align: right; }
th:first-child, td:first-child { text-align: left; }
tr.differs td { background: #fff3cd; }
th.source, td.source { color: #666; font-size: .85em; text-align: left; }
.fatal { border: 2px solid #b00020; background: #fdecee; padding: .5em 1em; }
.fatal h2 { color: #b00020; border: none; margin-top: .3em; }
.missing { color: #b00020; font-style: italic; }
.note { color: #555; font-size: .9em; }
figure { margin: .5em 0; }
.tables { display: flex; flex-wrap: wrap; gap: 0 2em; align-items: flex-start; }
.plots { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 560px), 1fr)); gap: .5em 1.5em; }
svg.plot { width: 100%; height: auto; background: #fff; }
svg.plot .grid line { stroke: #e4e4e4; stroke-width: 1; }
svg.plot .frame { fill: none; stroke: #444; stroke-width: 1; }
svg.plot .curve { fill: none; stroke-width: 1.8; }
svg.plot .curve.thin { stroke-width: 1; stroke-opacity: .45; }
svg.plot .key { stroke-width: 2.5; }
svg.plot .source { fill: #666; font-size: 10.5px; }
svg.plot text { font-size: 12px; fill: #222; }
svg.plot .title { font-size: 14px; font-weight: bold; }
svg.plot .tick { fill: #555; font-size: 11px; }
)";

// Applied once, at the point where text joins markup. Text, SourceText and the Row functions
// return plain text; escaping there as well would make entities show up literally on the page.
std::string Esc(const std::string& s) { return EscapeXml(s); }

// A string is returned without its JSON quotes; numbers, booleans, arrays and objects are left to
// JsonText. Null becomes a dash, which is also how a member that At or Arg could not find appears
// in a table cell.
std::string Text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "—";
    return JsonText(v);
}

// digits is a minimum width, padded with zeros: with 4 digits, 16 gives 0x0010 and 4096 gives
// 0x1000. A larger value is printed in full rather than cut to the width.
std::string Hex(long long v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, v);
    return buf;
}

// At, Arg and SourceOf return references, so "nothing there" needs an object that outlives the
// call. Sharing this one avoids a reference to a dead temporary.
const Json kNull;

// A member of a record; null when it is not there (a run cut short by a
// fatal error lacks whole records).
const Json& At(const Json& j, const std::string& key) {
    // Accepting a non-object lets lookups be nested without checks between them: At(At(records,
    // "names"), "board") is null whichever level is missing. A found member is a reference into j,
    // so j must outlive its use.
    if (!j.is_object()) return kNull;
    auto it = j.find(key);
    return it != j.end() ? *it : kNull;
}

// The arguments of the last call of that name (the SDK keeps the last);
// null when the SDK never received one.
const Json* LastCall(const ReportTree& t, const std::string& name) {
    // Without a "calls" member this is null, which iterates as an empty range, so the search
    // simply ends. A matching call that has no "args" yields the address of kNull; nullptr
    // therefore means only that the call is absent.
    const Json& calls = At(t.records, "calls");
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (At(*it, "call") == name) return &At(*it, "args");
    return nullptr;
}

// Where a member of an argument of the last call of that name came from (the
// records' "sources"; for an array of records, element's member); null when
// not known.
const Json& SourceOf(const ReportTree& t, const std::string& call, size_t arg,
                     const std::string& member, size_t element) {
    // Searches backwards just as LastCall does, so that a value and the source shown next to it
    // belong to the same call.
    const Json& calls = At(t.records, "calls");
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (At(*it, "call") == call) {
            // "sources" is indexed by argument position, parallel to "args". The bounds are tested
            // first because indexing a const JSON array past its end is undefined.
            const Json& s = At(*it, "sources");
            if (!s.is_array() || arg >= s.size()) return kNull;
            const Json& a = s[arg];
            // An argument that is an array of records has one source object per element; for a
            // single record the element number is ignored.
            return a.is_array() ? (element < a.size() ? At(a[element], member) : kNull)
                                : At(a, member);
        }
    return kNull;
}

// "FILE:LINE" (lines of one file joined: "FILE:30, 31, 32"), "default" or
// "fallback" per member; empty when none is known.
std::string SourceText(const ReportTree& t, const std::string& call, size_t arg,
                       const std::vector<std::string>& members, size_t element = 0) {
    std::string text, lastFile;
    for (const std::string& m : members) {
        const Json& s = SourceOf(t, call, arg, m, element);
        std::string part, file;
        // contains is false for anything but an object, so a null source falls through to the last
        // branch.
        if (s.contains("file") && s.contains("line")) {
            file = Text(At(s, "file"));
            part = Text(At(s, "line"));
            if (file != lastFile) part = file + ":" + part;
        } else if (s.contains("default")) {
            part = "default";
        } else if (s.contains("fallback")) {
            part = "fallback";
        } else {
            // A member of unknown source is skipped without touching lastFile, so its neighbours
            // from one file are still joined.
            continue;
        }
        // The test for an empty file matters when two defaults follow each other: both have an
        // empty file name, which would otherwise count as the same file and join them with a
        // comma.
        if (!text.empty()) text += !file.empty() && file == lastFile ? ", " : " / ";
        text += part;
        // Becomes empty after "default" or "fallback", so the next member from a file shows its
        // file name again.
        lastFile = file;
    }
    return text;
}

// Takes the result of LastCall directly: a null pointer, a non-array and an index past the end all
// give kNull.
const Json& Arg(const Json* args, size_t i) {
    return args != nullptr && args->is_array() && i < args->size() ? (*args)[i] : kNull;
}

// Entries that are not numbers are left out, so a point's position matches its index in the list
// only when the entries before it are numbers. Anything but an array gives no points.
std::vector<double> Points(const Json& list) {
    std::vector<double> out;
    if (list.is_array())
        for (const Json& v : list)
            if (v.is_number()) out.push_back(v.get<double>());
    return out;
}

// The trees of the page: a, and b when comparing.
struct Trees {
    // a must not be null, as all() and Tag rely on it; a null b means a page of one tree. The
    // struct only borrows both trees.
    const ReportTree* a;
    const ReportTree* b;
    // The order, a and then b, is what ValueTable's header, value and source cells depend on to
    // line up.
    std::vector<const ReportTree*> all() const {
        return b != nullptr ? std::vector<const ReportTree*>{a, b}
                            : std::vector<const ReportTree*>{a};
    }
    // " (A)" / " (B)" on labels when comparing.
    std::string Tag(const ReportTree* t) const {
        // Compares addresses, not roots, so two trees with the same root are still told apart.
        // Callers must pass a pointer that came from this struct, not one to a copy.
        return b == nullptr ? "" : t == a ? " (A)" : " (B)";
    }
};

void AddSeries(Plot& plot, const Trees& trees, const ReportTree* t, const std::string& label,
               const Json& list, const char* color, const std::string& source = "") {
    // t == trees.b marks the second tree's series, the ones drawn dashed; on a page of one tree b
    // is null and this is false. A series is added even when the list holds no points, so the
    // sections' series.empty() tests ask whether a call arrived, not whether it carried data.
    plot.series.push_back({label + trees.Tag(t), Points(list), color, t == trees.b,
                           source.empty() ? "" : "from " + source});
}

std::string Figure(const std::string& id, const Plot& plot) {
    return "<figure data-plot=\"" + Esc(id) + "\">\n" + RenderPlot(plot) + "</figure>\n";
}

// Figures side by side, as many as the width holds.
std::string Plots(const std::string& figures) {
    // Empty input stays empty, so that a section without plots gets no empty grid.
    return figures.empty() ? figures : "<div class=\"plots\">\n" + figures + "</div>\n";
}

std::string Missing(const Trees& trees, const ReportTree* t, const std::string& what) {
    // The root is named only when comparing. It also makes the notes of two trees with different
    // roots differ, so PerTree prints both instead of calling them the same.
    std::string where = trees.b != nullptr ? " from " + t->root : "";
    return "<p class=\"missing\">The SDK received no " + Esc(what) + Esc(where) +
           (At(t->records, "status") == "fatal" ? " before the fatal configuration error" : "") +
           ".</p>\n";
}

// A table of rows (label, value per tree); rows that differ are marked.
struct Row {
    std::string label;
    // Returns plain text; ValueTable compares it between the trees and does the escaping.
    std::function<std::string(const ReportTree&)> value;
    std::function<std::string(const ReportTree&)> source = nullptr;  // may be empty
};

// With sources, each value is followed by its source's cell.
std::string ValueTable(const Trees& trees, const std::vector<Row>& rows) {
    // One row with a source is enough to give the whole table source columns; rows without one
    // then get an empty cell, so the columns stay aligned.
    bool sourced = false;
    for (const Row& row : rows) sourced = sourced || static_cast<bool>(row.source);
    std::string html = "<table>\n<tr><th></th>";
    for (const ReportTree* t : trees.all()) {
        // substr(1) drops the leading space of " (A)". It is reached only when comparing:
        // otherwise Tag is empty and substr(1) would throw.
        html += "<th>" +
                (trees.b != nullptr ? Esc(trees.Tag(t).substr(1) + " " + t->root) : "value") +
                "</th>";
        if (sourced) html += "<th class=\"source\">from</th>";
    }
    html += "</tr>\n";
    for (const Row& row : rows) {
        std::vector<std::string> values;
        for (const ReportTree* t : trees.all()) values.push_back(row.value(*t));
        // Judged on the displayed text alone. The same value set on different lines of the two
        // trees is not marked, nor is a value that is missing from both, as both show a dash.
        const bool differs = values.size() == 2 && values[0] != values[1];
        html += differs ? "<tr class=\"differs\">" : "<tr>";
        html += "<td>" + Esc(row.label) + "</td>";
        for (size_t i = 0; i < values.size(); ++i) {
            html += "<td>" + Esc(values[i]) + "</td>";
            if (sourced)
                html += "<td class=\"source\">" +
                        (row.source ? Esc(row.source(*trees.all()[i])) : std::string()) + "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

// Each tree's table, or one when both trees give the same.
std::string PerTree(const Trees& trees,
                    const std::function<std::string(const ReportTree&)>& render) {
    // render must depend only on the tree it is given, since its HTML output is what decides
    // whether the trees agree.
    const std::string first = render(*trees.a);
    if (trees.b == nullptr) return first;
    const std::string second = render(*trees.b);
    // Equal output is shown once with a note, which spares the reader comparing two identical
    // tables by eye.
    if (first == second) return first + "<p class=\"note\">The same in both trees.</p>\n";
    return "<h3>A: " + Esc(trees.a->root) + "</h3>\n" + first + "<h3>B: " + Esc(trees.b->root) +
           "</h3>\n" + second;
}

// A table of an array of records, one column per member.
std::string RecordTable(const Json& list, const std::string& firstColumn) {
    // The order of the tests matters: front() may not be called on an empty array, and the header
    // below needs an object to take its names from.
    if (!list.is_array() || list.empty() || !list.front().is_object())
        return "<p class=\"note\">The table is empty.</p>\n";
    std::string html = "<table>\n<tr><th>" + Esc(firstColumn) + "</th>";
    // The header comes from the first record, while each row walks its own members. Columns line
    // up because of this only as long as the records hold the same members in the same order.
    for (auto it = list.front().begin(); it != list.front().end(); ++it)
        html += "<th>" + Esc(it.key()) + "</th>";
    html += "</tr>\n";
    for (size_t i = 0; i < list.size(); ++i) {
        // The first column is the position in the array, counted from 0.
        html += "<tr><td>" + std::to_string(i) + "</td>";
        for (auto it = list[i].begin(); it != list[i].end(); ++it)
            html += "<td>" + Esc(Text(*it)) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

// Gives an empty string when no tree ended fatally, so the page then has no such section at all.
// When comparing, each failed tree gets its own box.
std::string FatalSection(const Trees& trees) {
    std::string html;
    for (const ReportTree* t : trees.all()) {
        if (At(t->records, "status") != "fatal") continue;
        // Null if the records lack it; the signature and line below then read as dashes.
        const Json& fatal = At(t->records, "fatal");
        html += "<section class=\"fatal\">\n<h2>Fatal configuration error</h2>\n";
        html += "<p>The configuration of <code>" + Esc(t->root) +
                "</code> ended with a fatal configuration error in <code>" +
                Esc(Text(At(fatal, "signature"))) + "</code> (line " +
                Esc(Text(At(fatal, "line"))) +
                "). The set would not start with this tree; what follows is only what the SDK "
                "received before the error.</p>\n";
        // The library's last lines say why.
        std::vector<std::string> lines;
        std::istringstream in(t->libraryOutput);
        // getline removes only the newline, so a blank line that ended in CR LF arrives as a lone
        // "\r" and is dropped too. Otherwise blank lines would use up the tail shown below.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line != "\r") lines.push_back(line);
        // Keeps the last 12 lines: 30 lines start at 18, and 5 lines start at 0. The comparison
        // comes first because the unsigned subtraction would wrap for short output.
        const size_t from = lines.size() > 12 ? lines.size() - 12 : 0;
        std::string tail;
        for (size_t i = from; i < lines.size(); ++i) tail += lines[i] + "\n";
        if (!tail.empty()) html += "<pre>" + Esc(tail) + "</pre>\n";
        html += "</section>\n";
    }
    return html;
}

std::string SummarySection(const Trees& trees) {
    // Argument 0 of this call is the panel record and argument 3 the backlight PWM record; the
    // helpers below differ mainly in which of the two they read.
    const char* kPanel = "vapi_syscfg_fetch::SetPanelInfoCfg";
    // These helpers do no lookup themselves. They return a function that ValueTable later runs for
    // each tree, so it must hold its own copies; the names are string literals, so copying the
    // pointers is enough.
    auto member = [kPanel](const char* name) {
        return [kPanel, name](const ReportTree& t) {
            return Text(At(Arg(LastCall(t, kPanel), 0), name));
        };
    };
    auto range = [kPanel](const char* min, const char* typ, const char* max) {
        return [=](const ReportTree& t) {
            const Json& p = Arg(LastCall(t, kPanel), 0);
            return Text(At(p, min)) + " / " + Text(At(p, typ)) + " / " + Text(At(p, max));
        };
    };
    auto pair = [kPanel](const char* first, const char* second) {
        return [=](const ReportTree& t) {
            const Json& p = Arg(LastCall(t, kPanel), 0);
            return Text(At(p, first)) + " / " + Text(At(p, second));
        };
    };
    auto pwm = [kPanel](const char* name) {
        return [kPanel, name](const ReportTree& t) {
            return Text(At(Arg(LastCall(t, kPanel), 3), name));
        };
    };
    // The member list is copied into the returned function, which outlives this call. Each arg
    // here has to match the argument the row's value is read from, or the source shown belongs to
    // something else.
    auto from = [kPanel](size_t arg, std::vector<std::string> members) {
        return [kPanel, arg, members](const ReportTree& t) {
            return SourceText(t, kPanel, arg, members);
        };
    };
    // Grouped into tables set side by side.
    const std::vector<Row> board = {
        {"board name",
         [](const ReportTree& t) { return Text(At(At(t.records, "names"), "board")); }},
        {"panel name", member("m_pPanelName"), from(0, {"m_pPanelName"})},
        {"resolution",
         [kPanel](const ReportTree& t) {
             const Json& p = Arg(LastCall(t, kPanel), 0);
             return Text(At(p, "m_wPanelWidth")) + " × " + Text(At(p, "m_wPanelHeight"));
         },
         from(0, {"m_wPanelWidth", "m_wPanelHeight"})},
        {"link type", member("m_ePanelLinkType"), from(0, {"m_ePanelLinkType"})},
        {"link extension type",
         [](const ReportTree& t) {
             return Text(Arg(LastCall(t, "vapi_syscfg_fetch::SetPanelLinkExtType"), 0));
         }},
        {"dual port", member("m_bPanelDualPort"), from(0, {"m_bPanelDualPort"})},
        {"aspect ratio", member("m_ucPanelAspectRatio"), from(0, {"m_ucPanelAspectRatio"})},
        {"gamma tables / in use",
         [](const ReportTree& t) {
             // Argument 1 is shown as the number of tables and argument 2 as the one in use, the
             // same argument GammaSection uses to mark a plot.
             const Json* g = LastCall(t, "vapi_syscfg_fetch::SetGammaTableCfg");
             return Text(Arg(g, 1)) + " / " + Text(Arg(g, 2));
         }},
        {"tuners",
         [](const ReportTree& t) {
             const Json& tuners = At(t.records, "tuners");
             // An empty table shows 0, while a run that left no table shows a dash.
             return tuners.is_array() ? std::to_string(tuners.size()) : std::string("—");
         }},
    };
    const std::vector<Row> timing = {
        {"H total (min / typ / max)",
         range("m_wPanelMinHTotal", "m_wPanelHTotal", "m_wPanelMaxHTotal"),
         from(0, {"m_wPanelMinHTotal", "m_wPanelHTotal", "m_wPanelMaxHTotal"})},
        {"V total (min / typ / max)",
         range("m_wPanelMinVTotal", "m_wPanelVTotal", "m_wPanelMaxVTotal"),
         from(0, {"m_wPanelMinVTotal", "m_wPanelVTotal", "m_wPanelMaxVTotal"})},
        {"DCLK (min / typ / max)", range("m_dwPanelMinDCLK", "m_dwPanelDCLK", "m_dwPanelMaxDCLK"),
         from(0, {"m_dwPanelMinDCLK", "m_dwPanelDCLK", "m_dwPanelMaxDCLK"})},
        {"H start / V start", pair("m_wPanelHStart", "m_wPanelVStart"),
         from(0, {"m_wPanelHStart", "m_wPanelVStart"})},
        {"H sync width / back porch", pair("m_ucPanelHSyncWidth", "m_ucPanelHSyncBackPorch"),
         from(0, {"m_ucPanelHSyncWidth", "m_ucPanelHSyncBackPorch"})},
        {"V sync width / back porch", pair("m_ucPanelVSyncWidth", "m_ucPanelVBackPorch"),
         from(0, {"m_ucPanelVSyncWidth", "m_ucPanelVBackPorch"})},
        {"power-on timing 1 / 2", pair("m_wPanelOnTiming1", "m_wPanelOnTiming2"),
         from(0, {"m_wPanelOnTiming1", "m_wPanelOnTiming2"})},
        {"power-off timing 1 / 2", pair("m_wPanelOffTiming1", "m_wPanelOffTiming2"),
         from(0, {"m_wPanelOffTiming1", "m_wPanelOffTiming2"})},
        {"backlight PWM period / duty",
         [pwm](const ReportTree& t) {
             // pwm(name) builds the lookup and (t) runs it for this tree.
             return pwm("u32PeriodPWM")(t) + " / " + pwm("u32DutyPWM")(t);
         },
         from(3, {"u32PeriodPWM", "u32DutyPWM"})},
        {"backlight PWM min / max",
         [pwm](const ReportTree& t) {
             return pwm("u16MinPWMvalue")(t) + " / " + pwm("u16MaxPWMvalue")(t);
         },
         from(3, {"u16MinPWMvalue", "u16MaxPWMvalue"})},
    };
    std::string html = "<section id=\"summary\">\n<h2>Panel and board</h2>\n";
    // The note does not replace the tables: some rows, such as the board name and the tuners, come
    // from other records and may still have values.
    for (const ReportTree* t : trees.all())
        if (LastCall(*t, kPanel) == nullptr) html += Missing(trees, t, "panel record");
    html += "<div class=\"tables\">\n" + ValueTable(trees, board) + ValueTable(trees, timing) +
            "</div>\n";
    html +=
        "<p class=\"note\">Enumerations and units are the SDK's; the numbers are as it "
        "receives them.</p>\n";
    return html + "</section>\n";
}

// Plots numbered by position in a list argument, a's and b's drawn together,
// appended to *figures; returns the notes of trees without the call.
std::string IndexedPlots(
    const Trees& trees, const std::string& idPrefix, const char* call, const std::string& what,
    const std::function<void(Plot&, const ReportTree*, const Json&, size_t)>& add,
    const std::function<std::string(size_t)>& title, const Plot& shape, std::string* figures) {
    std::string html;
    // Ends as the longer of the two lists. With 3 entries in A and 5 in B there are 5 plots, and
    // the last two hold only B's curves.
    size_t count = 0;
    for (const ReportTree* t : trees.all()) {
        const Json* args = LastCall(*t, call);
        // The notes are returned while the plots go to *figures, so the caller can put the notes
        // above the grid and add further plots to it.
        if (args == nullptr) html += Missing(trees, t, what);
        const Json& list = Arg(args, 0);
        if (list.is_array()) count = std::max(count, list.size());
    }
    for (size_t i = 0; i < count; ++i) {
        // A fresh copy for each position; reusing one plot would carry earlier curves into the
        // next.
        Plot plot = shape;
        plot.title = title(i);
        for (const ReportTree* t : trees.all()) {
            const Json& list = Arg(LastCall(*t, call), 0);
            if (list.is_array() && i < list.size()) add(plot, t, list[i], i);
        }
        *figures += Figure(idPrefix + std::to_string(i), plot);
    }
    return html;
}

std::string GammaSection(const Trees& trees) {
    const char* call = "vapi_syscfg_fetch::SetGammaTableCfg";
    // Read from tree a alone, so when comparing, the "(in use)" title refers to A's choice.
    // Without a number, -1 matches no table and no title is marked.
    const long current = Arg(LastCall(*trees.a, call), 2).is_number()
                             ? Arg(LastCall(*trees.a, call), 2).get<long>()
                             : -1;
    Plot shape{"", "entry", "value", {}};
    std::string html = "<section id=\"gamma\">\n<h2>Gamma tables</h2>\n", figures;
    html += IndexedPlots(
        trees, "gamma-", call, "gamma table",
        [&](Plot& plot, const ReportTree* t, const Json& table, size_t) {
            // A and B share the channel's colour and are told apart by the dashes and the label's
            // tag.
            AddSeries(plot, trees, t, "red", At(table, "u8RedTable"), kGammaColors[0]);
            AddSeries(plot, trees, t, "green", At(table, "u8GreenTable"), kGammaColors[1]);
            AddSeries(plot, trees, t, "blue", At(table, "u8BlueTable"), kGammaColors[2]);
        },
        [&](size_t i) {
            return "Gamma table " + std::to_string(i) +
                   (static_cast<long>(i) == current ? " (in use)" : "");
        },
        shape, &figures);
    return html + Plots(figures) + "</section>\n";
}

std::string DlcSection(const Trees& trees) {
    const char* call = "vapi_pql::SetDLCInfo";
    std::string html = "<section id=\"dlc\">\n<h2>Dynamic luminance control</h2>\n", figures;
    // Each name serves as the record key, the curve's label and the member whose source is looked
    // up, so it must match the record exactly.
    const char* curves[] = {"tLumaCurve", "tLumaCurve2_a", "tLumaCurve2_b"};
    html += IndexedPlots(
        trees, "dlc-", call, "DLC settings",
        [&](Plot& plot, const ReportTree* t, const Json& set, size_t i) {
            // i goes on to SourceText because argument 0 is an array of sets: the source has to
            // come from the element being drawn.
            for (size_t c = 0; c < 3; ++c)
                AddSeries(plot, trees, t, curves[c], At(set, curves[c]), kPalette[c],
                          SourceText(*t, call, 0, {curves[c]}, i));
        },
        [](size_t i) { return "DLC set " + std::to_string(i) + ": luma curves"; },
        Plot{"", "point", "luma", {}}, &figures);
    // The limit curves of all sets in one plot.
    Plot limit{"DLC histogram limit curve", "point", "limit", {}};
    for (const ReportTree* t : trees.all()) {
        const Json& sets = Arg(LastCall(*t, call), 0);
        // No note is added here, as IndexedPlots has already reported a tree without this call.
        if (!sets.is_array()) continue;
        // Colours repeat after ten sets: set 10 has the colour of set 0, and the label still tells
        // them apart.
        for (size_t i = 0; i < sets.size(); ++i)
            AddSeries(limit, trees, t, "set " + std::to_string(i),
                      At(sets[i], "tDlcHistogramLimitCurve"), kPalette[i % 10],
                      SourceText(*t, call, 0, {"tDlcHistogramLimitCurve"}, i));
    }
    if (!limit.series.empty()) figures += Figure("dlc-limit", limit);
    return html + Plots(figures) + "</section>\n";
}

std::string PictureModeSection(const Trees& trees) {
    const char* call = "vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock";
    std::string html = "<section id=\"picture-mode\">\n<h2>Picture-mode curves</h2>\n";
    // One plot takes all five curves of both trees, so when comparing it can hold ten.
    Plot plot{"Picture-mode curves", "user setting", "value", {}};
    const char* curves[] = {"contrast_curve", "brightness_curve", "saturation_curve",
                            "sharpness_curve", "hue_curve"};
    for (const ReportTree* t : trees.all()) {
        const Json* args = LastCall(*t, call);
        if (args == nullptr) {
            html += Missing(trees, t, "picture-mode curves");
            continue;
        }
        for (size_t c = 0; c < 5; ++c) {
            std::string label = curves[c];
            // Cuts the six characters of "_curve" from the label, so "contrast_curve" becomes
            // "contrast". A name added to the list needs the same ending.
            AddSeries(plot, trees, t, label.substr(0, label.size() - 6),
                      At(Arg(args, 0), curves[c]), kPalette[c], SourceText(*t, call, 0, {label}));
        }
    }
    // Empty only when no tree received the call; the notes above then stand alone.
    if (!plot.series.empty()) html += Plots(Figure("picture-mode", plot));
    html += ValueTable(
        trees,
        {{"factory curves in use", [](const ReportTree& t) {
              return Text(Arg(LastCall(t, "vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag"), 0));
          }}});
    return html + "</section>\n";
}

std::string VolumeSection(const Trees& trees) {
    const char* call = "vapi_syscfg_fetch::SetVolumeCurveCfgBlock";
    std::string html = "<section id=\"volume\">\n<h2>Volume curve</h2>\n";
    // A dot per step: the fractional part jumps from step to step, and a line
    // alone would show only a zigzag.
    Plot integer{"Volume curve: integer part", "volume step", "integer part", {}, true};
    Plot fraction{"Volume curve: fractional part", "volume step", "fractional part", {}, true};
    for (const ReportTree* t : trees.all()) {
        const Json* args = LastCall(*t, call);
        if (args == nullptr) {
            html += Missing(trees, t, "volume curve");
            continue;
        }
        // Both plots gain a series in the same pass, which is why testing integer alone is enough
        // before drawing the two.
        AddSeries(integer, trees, t, "integer", At(Arg(args, 0), "u8Volume_Int"), kPalette[0],
                  SourceText(*t, call, 0, {"u8Volume_Int"}));
        AddSeries(fraction, trees, t, "fraction", At(Arg(args, 0), "u8Volume_Fra"), kPalette[1],
                  SourceText(*t, call, 0, {"u8Volume_Fra"}));
    }
    if (!integer.series.empty())
        html += Plots(Figure("volume-int", integer) + Figure("volume-fra", fraction));
    html += ValueTable(
        trees,
        {{"curve enabled",
          [call](const ReportTree& t) { return Text(At(Arg(LastCall(t, call), 0), "bEnabled")); },
          [call](const ReportTree& t) { return SourceText(t, call, 0, {"bEnabled"}); }},
         {"volume compensation", [](const ReportTree& t) {
              return Text(Arg(LastCall(t, "vapi_syscfg_fetch::SetVolumeCompensationFlag"), 0));
          }}});
    html +=
        "<p class=\"note\">Each step's level is the integer part plus the fractional part, in "
        "the SDK's unit of fraction; the two are drawn apart.</p>\n";
    return html + "</section>\n";
}

std::string PcModeSection(const Trees& trees) {
    const char* call = "vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock";
    std::string html = "<section id=\"pc-modes\">\n<h2>PC mode timing table</h2>\n";
    html += PerTree(trees, [&](const ReportTree& t) {
        const Json* args = LastCall(t, call);
        // A call that was not received and a table received empty read differently: the first
        // gives the missing note, the second RecordTable's "The table is empty."
        return args == nullptr ? Missing(trees, &t, "PC mode table")
                               : RecordTable(Arg(args, 0), "mode");
    });
    return html + "</section>\n";
}

std::string TunerSection(const Trees& trees) {
    std::string html = "<section id=\"tuners\">\n<h2>Tuner mode table</h2>\n";
    html += PerTree(trees, [&](const ReportTree& t) {
        const Json& tuners = At(t.records, "tuners");
        // Three outcomes are kept apart: no array at all, an array without tuners, and a table
        // with one row per tuner.
        if (!tuners.is_array())
            return std::string(
                "<p class=\"missing\">No tuner mode table: the configuration did not "
                "finish.</p>\n");
        if (tuners.empty()) return std::string("<p class=\"note\">The table has no tuners.</p>\n");
        std::string table = "<table>\n<tr><th>tuner</th><th>modes</th></tr>\n";
        for (size_t i = 0; i < tuners.size(); ++i) {
            std::string modes;
            // The modes of a tuner are joined in their order, so [1, 3] reads "1, 3".
            for (const Json& m : tuners[i]) modes += (modes.empty() ? "" : ", ") + Text(m);
            // Numbered from 1, unlike the record tables, which count from 0.
            table += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + Esc(modes) + "</td></tr>\n";
        }
        return table + "</table>\n";
    });
    return html + "</section>\n";
}

// What an EDID image holds: the fixed header of a base block, or nothing.
std::string EdidImage(const Json& data) {
    static const int kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // Fewer than 8 entries cannot hold the header, so this is reported like absent data.
    if (!data.is_array() || data.size() < 8) return "none";
    bool header = true, empty = true;
    for (size_t i = 0; i < data.size(); ++i) {
        // The i < 8 test keeps the index inside kHeader while the loop goes on over the whole
        // image for the zero check.
        if (i < 8 && data[i] != kHeader[i]) header = false;
        if (data[i] != 0) empty = false;
    }
    // All zero is tested first, because such an image also fails the header comparison and would
    // otherwise read "no EDID header". Only the header is compared; nothing here verifies the rest
    // of the image.
    return empty    ? "all zero"
           : header ? "EDID header, " + std::to_string(data.size()) + " bytes"
                    : "no EDID header";
}

std::string EdidSection(const Trees& trees) {
    std::string html = "<section id=\"edid\">\n<h2>EDID per port</h2>\n";
    html += PerTree(trees, [&](const ReportTree& t) {
        const Json* hdmi = LastCall(t, "vapi_syscfg_fetch::SetHDMIEDIDInfoSet");
        const Json* vga = LastCall(t, "vapi_syscfg_fetch::SetVGAEDIDInfo");
        // Only when both calls are absent. With one of them, the table is drawn with just that
        // call's rows.
        if (hdmi == nullptr && vga == nullptr) return Missing(trees, &t, "EDID");
        std::string table =
            "<table>\n<tr><th>port</th><th>EDID enabled</th><th>default EDID</th><th>image</th>"
            "<th>CEC physical address</th></tr>\n";
        // Appends to table by reference. cec is false for VGA, which puts a dash in the address
        // column whatever the record holds.
        auto row = [&](const std::string& port, const Json& info, bool cec) {
            table += "<tr><td>" + Esc(port) + "</td><td>" + Esc(Text(At(info, "bEDIDEnabled"))) +
                     "</td><td>" + Esc(Text(At(info, "bUseDefaultValue"))) + "</td><td>" +
                     Esc(EdidImage(At(info, "u8EDIDData"))) + "</td><td>" +
                     (cec && At(info, "u16CECPhyAddr").is_number()
                          ? Hex(At(info, "u16CECPhyAddr").get<long long>(), 4)
                          : std::string("—")) +
                     "</td></tr>\n";
        };
        // The HDMI argument is an array with one record per port, numbered from 1 in the table,
        // whereas the VGA argument is a single record. A null hdmi gives kNull here and so no
        // rows.
        const Json& ports = Arg(hdmi, 0);
        if (ports.is_array())
            for (size_t i = 0; i < ports.size(); ++i)
                row("HDMI " + std::to_string(i + 1), ports[i], true);
        if (vga != nullptr) row("VGA", Arg(vga, 0), false);
        return table + "</table>\n";
    });
    return html + "</section>\n";
}

}  // namespace

// b may be null for a page of one tree. Both trees need to live only for the duration of the call,
// as the returned string holds no reference to them.
std::string RenderReportPage(const ReportTree& a, const ReportTree* b) {
    const Trees trees{&a, b};
    std::string title = "Board report: " + a.root;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" +
        Esc(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>" + Esc(title) + "</h1>\n";
    if (b != nullptr)
        html += "<p>Compared with <code>" + Esc(b->root) +
                "</code>: its curves are dashed and marked (B), its values are in column B.</p>\n";
    html +=
        "<p class=\"note\">Built from the records the SDK received in a run of the start-up "
        "configuration.</p>\n";
    // Comes before the data sections so that the reader knows the values below may be incomplete.
    html += FatalSection(trees);
    html += SummarySection(trees);
    html += GammaSection(trees);
    html += DlcSection(trees);
    html += PictureModeSection(trees);
    html += VolumeSection(trees);
    html += PcModeSection(trees);
    html += TunerSection(trees);
    html += EdidSection(trees);
    return html + "</body>\n</html>\n";
}

}  // namespace tool
