// The set's INI reader. It builds the dictionary Debian's iniparser_load 4.1
// builds (same entries, values and slot order, the same failures), with no
// limit on the length of a line, in one pass over the bytes and in time
// linear in the file whatever its keys, and it knows the line each entry
// came from. Its storage grows with the entries found. Each key holds a
// copy of its section's name: a file whose keys repeat names of 1 KiB or
// more (which the INI library never reads) past half its size plus 64 KiB,
// or any names past four times its size plus 16 MiB, does not load.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

typedef struct _dictionary_ dictionary;

namespace ini {

// One line of the file that set an entry: a section line or a key line,
// with the lines that continue it ('\' at the end).
struct Occurrence {
    bool section = false;
    std::string key;             // as stored: "section" or "section:key", lower case
    std::string written;         // the key as written; empty for a section line
    std::string sectionWritten;  // its section as written
    std::string value;           // as stored; empty for a section line
    int line = 0;                // first physical line, 1-based
    int lastLine = 0;
    size_t begin = 0;  // file offset of the first line
    size_t end = 0;    // file offset just past the text of the last line
    // The line as the parser saw it (continued lines joined, blanks at the
    // end cut) and where its value stands in it, quotes included; an empty
    // value is an empty span at the place where one would stand.
    std::string text;
    size_t valueBegin = 0, valueEnd = 0;
};

struct Reading {
    dictionary* dict = nullptr;  // null when the file does not load; the caller frees it
    std::vector<int> lines;      // per slot of dict: the line of the entry it holds
    // Filled when asked for: every section and key line in file order, also
    // when the file does not load.
    std::vector<Occurrence> occurrences;
    // Why the file does not load: "syntax error" or "NUL byte", with a line.
    struct Problem {
        int line;
        std::string what;
        std::string text;  // the line the parser saw
    };
    std::vector<Problem> problems;
    int physicalLines = 0;
};

// Parses bytes as a whole file.
Reading Parse(const char* data, size_t size, bool withOccurrences);

// The last line that gives key (as stored: "section:key" or "section") its
// entry, as Parse with occurrences would list it, without keeping the
// others; false when no line does.
bool FindLast(const char* data, size_t size, const std::string& key, Occurrence* out);

// A lookup of key (in any case, as GetString takes it) in the dictionary
// Parse would build, without building it: kValue with *value, kNone when
// the key is missing or names a section, kUnsure when the bytes do not load
// or come near the bound on repeated section names (Parse then decides).
enum class Found { kValue, kNone, kUnsure };
Found LookUp(const char* data, size_t size, const char* key, std::string* value);
// The same for a file read as ReadFile reads it; kUnsure too when it
// cannot be read.
Found LookUpInFile(const std::string& realPath, const char* key, std::string* value);

// Reads a regular file whole: false, with the reason, when it cannot be
// opened, is not a regular file or cannot be read.
bool ReadBytes(const std::string& realPath, std::string* bytes, std::string* why);

// Reads the regular file open on fd whole, as the loads read it (the size
// fstat gives); closes fd. 0, or the errno of what failed: EISDIR or EINVAL
// for what is not a regular file, EFBIG past the size cap.
int ReadWhole(int fd, std::string* bytes, std::string* why = nullptr);

// Reads and parses a file (a real path); the reasons it does not load are
// in problems, or in *why when it could not be read.
Reading ReadFile(const std::string& realPath, bool withOccurrences, std::string* why);

// The reasons a reading failed, one line each, as the library logs them.
std::string ProblemText(const std::string& realPath, const Reading& r);

// Whether a KeepParsedFiles lives on this thread; the bytes of a file Load
// parsed handed over to be kept with what it built (ParsedFiles.cpp).
bool KeepingParsedFiles();
void KeepParsed(const std::string& real, std::unique_ptr<char[]> data, size_t size,
                const dictionary* dict, const std::vector<int>& lines);
// Whether d is what a kept load of real built from these very bytes and
// holds just that still (every slot's key, value and hash): then parsing
// them again would build the same; *lines gets its entries' lines.
bool StillAsParsed(const std::string& real, const char* data, size_t size, const dictionary* d,
                   std::vector<int>* lines);

// Test hooks are defined in tests/support/TestSeams.cpp, for the tests only.
// Test hook: called with the real path at the start of every Load (null to stop).
using LoadHook = void (*)(const char* realPath);
void SetLoadHookForTest(LoadHook hook);

}  // namespace ini
