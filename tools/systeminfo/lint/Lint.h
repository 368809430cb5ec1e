// systeminfo lint: what the library does silently with a board tree (a
// value cut to its member, a key no step reads, a key that takes its
// default, a file that does not load or is not signed), found by watching a
// real start-up and by reading the files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "session/LookupWatch.h"

namespace tool {
namespace lint {

enum class Severity { kNote, kWarning, kError };
const char* SeverityName(Severity s);

struct Finding {
    std::string file;  // board path, "/config/..."
    int line = 0;      // 1-based; 0 when no line applies
    Severity severity = Severity::kNote;
    std::string
        kind;  // "value", "unknown-key", "missing-key", "syntax", "trailer", "backup", "fatal"
    std::string key;  // "section:key" where one applies
    std::string message;
};

// One file's lines as the library's reader reads them (keys lower-cased).
struct IniText {
    struct Entry {
        std::string key;      // "section:key", lower case
        std::string shown;    // as written in the file
        std::string section;  // as written in the file
        int line;
    };
    bool read = false;
    int lines = 0;
    std::vector<Entry> entries;
    std::map<std::string, int> sectionLines;            // lower-case section -> line
    std::vector<std::pair<int, std::string>> problems;  // why it does not load: line, what
    int LineOf(const std::string& key) const;           // 0 when absent
    // The line of the key's section, else 1.
    int PlaceFor(const std::string& key) const;
};
IniText ReadIniText(const std::string& realPath);
std::string Lower(const std::string& s);

// The lookups and loads of a real start-up run, as the lookup watch saw them.
using Read = WatchedRead;
using Load = WatchedLoad;
// Events in order; a fatal error ends the run after the event it follows.
struct Run {
    std::vector<Read> reads;
    std::vector<Load> loads;
    enum class Last { kNone, kRead, kLoad } last = Last::kNone;
    size_t lastIndex = 0;
    bool fatal = false;
    bool fatalAfterStartUp = false;  // in a later query: every step has run
    std::string fatalSignature;
    int fatalLine = 0;
    std::string fatalMessage;  // what the library wrote after the last event, before ASSERT FAIL
    // What the library said the start-up would repair (the tree is only read).
    std::vector<std::string> wouldRepair;
};

// Runs PreSetSystemInfo, SetSystemInfo and the later model queries under the
// watch (cleared first), the library's stdout kept out of the tool's. Call
// once.
Run WatchStartUp(LookupWatch& watch);

// The (file, backup) pairs the start-up check keeps, learnt from the check
// itself on a signed copy of the tree's INI files. Board paths.
std::vector<std::pair<std::string, std::string>> BackupPairs(const std::string& userRoot);

// Every INI file under config/, Customer/ and CustomerBackup/ (board paths).
std::vector<std::string> IniFilesOfTree(const std::string& userRoot);

// The findings. texts: every file read so far, by board path.
void CheckFiles(const std::string& userRoot, const Run& run, std::map<std::string, IniText>& texts,
                std::vector<Finding>* out);
void CheckReads(const Run& run, std::map<std::string, IniText>& texts, std::vector<Finding>* out);

// Optimal string alignment distance (one transposition counts as one edit).
size_t EditDistance(const std::string& a, const std::string& b);

}  // namespace lint
}  // namespace tool
