// Generated hostile INI files against every read-only command: each ends
// normally (status 0, 1 or 2, saying why when not 0; never a signal), and
// every JSON document it prints is valid (the parser refuses text that is
// not UTF-8). The files come from a seeded generator over a table of
// shapes, written into the panel INI of a copy of the example board (signed,
// so that the start-up reads it rather than its backup). Time and memory
// bounds are the benchmarks' (bench/ReaderBoundsBench.cpp, ToolShowBench.cpp).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "IniAccess.h"
#include "IniHash.h"
#include "IniReader.h"
#include "ToolRun.h"

using namespace tooltest;

namespace {

const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";

using Rng = std::mt19937;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, bool finalNewline = true) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    if (!finalNewline && !text.empty()) text.pop_back();
    return text;
}

// Some of the fragments, each at a place of its own among the lines (after
// the first, which stays a comment or section).
std::vector<std::string> Scattered(std::vector<std::string> lines,
                                   const std::vector<std::string>& fragments, Rng& rng) {
    for (const std::string& f : fragments) {
        if (rng() % 4 == 0) continue;
        const size_t at = 1 + rng() % lines.size();
        lines.insert(lines.begin() + static_cast<long>(at), f);
    }
    return lines;
}

std::string HighBytes(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(0x80 + rng() % 0x80);
    return s;
}

using Make = std::string (*)(const std::vector<std::string>& base, Rng& rng);

const struct Shape {
    const char* name;
    Make make;
} kShapes[] = {
    {"bytes that are not UTF-8",
     [](const std::vector<std::string>& base, Rng& rng) {
         std::vector<std::string> lines = base;
         for (std::string& l : lines)
             if (l.rfind("m_pPanelName", 0) == 0) l = "m_pPanelName = PNL" + HighBytes(rng, 3);
         std::vector<std::string> f;
         for (int i = 0; i < 12; ++i)
             f.push_back("k" + HighBytes(rng, 1 + rng() % 4) + " = v" + HighBytes(rng, rng() % 6));
         f.push_back("[s" + HighBytes(rng, 2) + "]");
         f.push_back("\xef\xbb\xbf; a byte-order mark");
         return Joined(Scattered(lines, f, rng));
     }},
    {"brackets",
     [](const std::vector<std::string>& base, Rng& rng) {
         return Joined(Scattered(base,
                                 {"[", "]", "[]", "[[x]]", "[a]b]", "k = [v]", "[k] = v",
                                  "k[0] = 1", "= v", "[ ]", "[a:b]", "a:b = c", "k = {1, [2], }"},
                                 rng));
     }},
    {"no final newline",
     [](const std::vector<std::string>& base, Rng& rng) {
         const char* last[] = {"[t]", "j = 'x", "k = v\\", "k = v", "; c", "#@CRC=0x1234"};
         std::vector<std::string> lines = base;
         lines.push_back(last[rng() % 6]);
         return Joined(lines, false);
     }},
    {"NUL bytes",
     [](const std::vector<std::string>& base, Rng& rng) {
         return Joined(Scattered(base,
                                 {std::string("k\0ey = v", 8), std::string("k = v\0w", 7),
                                  std::string("\0", 1), std::string("[s\0t]", 5)},
                                 rng));
     }},
    {"lone CR",
     [](const std::vector<std::string>& base, Rng& rng) {
         std::string text = Joined(base);
         for (char& c : text)
             if (c == '\n' && rng() % 2 == 0) c = '\r';
         return text + "a = b\r\rc = d\r\n\r";
     }},
    {"long and continued lines",
     [](const std::vector<std::string>& base, Rng& rng) {
         std::vector<std::string> f;
         for (size_t n : {1021u, 1022u, 1023u, 1024u, 1025u, 5000u, 70000u})
             f.push_back("long = " + std::string(n - 7, 'x'));
         f.push_back("[" + std::string(2000, 's') + "]");
         f.push_back("cont = a\\");
         f.push_back("  b\\");
         f.push_back("\\");
         f.push_back(std::string(3000, 'c') + "\\");
         f.push_back("m_pPanelName = PNL\\");
         return Joined(Scattered(base, f, rng));
     }},
    {"crafted hashes",
     [](const std::vector<std::string>& base, Rng& rng) {
         // Keys whose INI library hash shares its low 12 bits: one bucket.
         unsigned prefix = 0;
         for (char c : std::string("panel:h")) prefix = ini::Mix(prefix, c);
         const unsigned want = rng() & 0xFFF;
         std::vector<std::string> lines = base;
         std::vector<std::string> keys;
         for (unsigned i = 0; keys.size() < 2000; ++i) {
             const std::string name = std::to_string(i);
             unsigned h = prefix;
             for (char c : name) h = ini::Mix(h, c);
             if ((ini::Finish(h) & 0xFFF) == want) keys.push_back("h" + name + " = " + name);
         }
         for (size_t i = 0; i < lines.size(); ++i)
             if (lines[i] == "[panel]") {
                 lines.insert(lines.begin() + static_cast<long>(i) + 1, keys.begin(), keys.end());
                 break;
             }
         return Joined(lines);
     }},
    {"blank-line floods",
     [](const std::vector<std::string>& base, Rng& rng) {
         std::vector<std::string> f = {std::string(100000 + rng() % 1000, '\n'), "   \t ",
                                       std::string(20000, '\n') + "k = v"};
         return Joined(Scattered(base, f, rng));
     }},
    {"trailers, quotes and comments",
     [](const std::vector<std::string>& base, Rng& rng) {
         return Joined(Scattered(base,
                                 {"#@CRC=0xZZZZ", "#@CRC=", "#@CRC=0x0000#@CRC=0x0000",
                                  "k = \"unterminated", "k = 'a' ; c", "k = \"a\\\"b\"", ";;;", "#",
                                  "k = ;", "k = # not a comment?", "  = ", "=", ":"},
                                 rng));
     }},
};

// The text without the lines that keep it from loading (the reader names
// one at a time), so that the start-up reads what is hostile in it as well.
std::string Loadable(const BoardTree& scratch, std::string text) {
    for (int tries = 0; tries < 64; ++tries) {
        const std::string path = scratch.Write("/scratch.ini", text);
        const ini::Reading r = ini::ReadFile(path, false, nullptr);
        if (r.dict != nullptr) {
            iniparser_freedict(r.dict);
            return text;
        }
        if (r.problems.empty()) break;
        std::vector<std::string> lines = Lines(text);
        const size_t line = static_cast<size_t>(r.problems[0].line);
        if (line < 1 || line > lines.size()) break;
        lines.erase(lines.begin() + static_cast<long>(line) - 1);
        text = Joined(lines, text.empty() || text.back() == '\n');
    }
    return text;
}

TEST_F(ToolTest, HostileFilesEndEveryReadOnlyCommandNormally) {
    const std::string example = testsupport::ExampleBoardDir();
    std::string panelText;
    {
        BoardTree copy;
        copy.CopyExampleBoard();
        panelText = copy.Read(kPanel);
    }
    panelText.erase(panelText.rfind("#@CRC="));  // the trailer: the files are signed afresh
    const std::vector<std::string> base = Lines(panelText);

    BoardTree scratch;
    for (size_t n = 0; n < 2 * sizeof kShapes / sizeof kShapes[0]; ++n) {
        // Each shape whole (most do not load: the start-up takes the
        // backup), then less the lines the reader refuses.
        const size_t shape = n / 2;
        const bool loadable = n % 2 == 1;
        SCOPED_TRACE(std::string(kShapes[shape].name) + (loadable ? ", loadable" : ", whole"));
        Rng rng(static_cast<unsigned>(25 + shape));
        const std::string text = kShapes[shape].make(base, rng);
        BoardTree tree;
        tree.CopyExampleBoard();
        tree.Write(kPanel, loadable ? Loadable(scratch, text) : text);
        // Some shapes cannot be signed (a last line continued); their
        // backup is then what the start-up reads, and show and lint read them.
        Tool({"crc", "update", "--root", tree.Root(), kPanel});
        const std::string root = tree.Root(), written = tree.Read(kPanel);
        // A file that does not load is read by show, get and lint; the
        // start-up reads its backup, as one run shows.
        struct Command {
            std::vector<std::string> args;
            bool whole;  // also on the whole file
        };
        const Command commands[] = {
            {{"run", "--root", root}, false},
            {{"run", "--root", root, "--json"}, true},
            {{"run", "--root", root, "--explain"}, false},
            {{"run", "--root", root, "--explain", "--json"}, false},
            {{"show", "--root", root, kPanel}, true},
            {{"show", "--root", root, "--json", kPanel}, true},
            {{"get", "--root", root, kPanel, "panel:m_pPanelName"}, true},
            {{"param", "--root", root, "--json", "--type", "int", "scan:DvbtLockTimeoutMs"}, false},
            {{"tuners", "--root", root, "--json"}, false},
            {{"lint", "--root", root, "--notes"}, false},
            {{"lint", "--root", root, "--json", "--notes"}, true},
            {{"diff", example, root}, false},
            {{"diff", "--json", example, root}, false},
            {{"report", "--root", root}, false},
            {{"report", "--root", root, "--records"}, false},
        };
        for (const Command& c : commands) {
            if (!loadable && !c.whole) continue;
            const std::vector<std::string>& args = c.args;
            std::string shown = args[0];
            for (size_t i = 1; i < args.size(); ++i)
                if (args[i].rfind("--", 0) == 0) shown += " " + args[i];
            SCOPED_TRACE(shown);
            const SplitCommandResult r = Tool(args);
            EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2)
                << "status " << r.status << " (-1 or above 128: a signal)\n"
                << r.err.substr(0, 400);
            // A sanitizer's finding ends a sanitized tool with status 1.
            EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 2000);
            EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err.substr(0, 2000);
            // get of a key the file lacks says so by its status alone.
            if (r.status != 0 && args[0] != "get") {
                EXPECT_FALSE(r.out.empty() && r.err.empty()) << "no word said";
            }
            const bool json = shown.find("--json") != std::string::npos ||
                              shown.find("--records") != std::string::npos;
            if (json) {
                const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
                EXPECT_FALSE(doc.is_discarded())
                    << "not one valid JSON document: " << r.out.substr(0, 300);
            }
        }
        // Nothing read-only wrote: the tree's panel INI is what was put there.
        EXPECT_TRUE(tree.Read(kPanel) == written);
    }
}

}  // namespace
