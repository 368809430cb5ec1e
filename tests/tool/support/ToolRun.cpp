/*
 * Runs the tool for the tests, reads its JSON output and edits INI files in a board tree. Both
 * editors read the file, rebuild it line by line in memory and write it back only after their
 * assertion holds, so a missing section or key leaves the file as it was. A failed assertion ends
 * only the helper; the calling test goes on unless it checks for fatal failures.
 */
#include "ToolRun.h"

#include <sstream>

namespace tooltest {

SplitCommandResult Tool(const std::vector<std::string>& args) {
    return testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
}

// The JSON document on stdout; a test failure (and null) when there is none.
json Document(const SplitCommandResult& r) {
    // Parsing without exceptions lets bad output become a test failure that shows both streams.
    json doc = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "stdout is not one JSON document:\n"
                                     << r.out << "\nstderr:\n"
                                     << r.err;
    return doc.is_discarded() ? json() : doc;
}

// Sets KEY = VALUE in [section] of a board file: replaces the key's line, or
// adds the key right after the section header.
void SetIniValue(const BoardTree& board, const std::string& file, const std::string& section,
                 const std::string& key, const std::string& value) {
    std::istringstream in(board.Read(file));
    std::string out, line, current;
    bool done = false;
    while (std::getline(in, line)) {
        // The text before the first blank, tab or '=': "width = 5" gives "width".
        std::string trimmed = line.substr(0, line.find_first_of(" =\t"));
        if (!line.empty() && line[0] == '[') {
            current = line.substr(1, line.find(']') - 1);
            out += line + "\n";
            if (current == section && !done) {
                // The new line goes in at the header and old lines of the key are dropped further
                // down, so a replaced key moves to the top of its section.
                out += key + " = " + value + "\n";
                done = true;
            }
            continue;
        }
        if (current == section && trimmed == key) continue;  // the old value
        out += line + "\n";
    }
    ASSERT_TRUE(done) << "no section [" << section << "] in " << file;
    board.Write(file, out);
}

// Takes out every matching line, in whichever section it stands. The character after the key must
// be a blank, '=' or the line's end, so "size" does not remove "sizes = 3".
void RemoveLine(const BoardTree& board, const std::string& file, const std::string& key) {
    std::istringstream in(board.Read(file));
    std::string out, line;
    bool removed = false;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0 &&
            (line.size() == key.size() || line[key.size()] == ' ' || line[key.size()] == '=')) {
            removed = true;
            continue;
        }
        out += line + "\n";
    }
    ASSERT_TRUE(removed) << "no key " << key << " in " << file;
    board.Write(file, out);
}

// The result points into doc, so doc must outlive it and stay unmodified.
const json* FindCall(const json& doc, const std::string& name) {
    for (const json& c : doc["calls"])
        if (c["call"] == name) return &c;
    return nullptr;
}

}  // namespace tooltest
