// Shared pieces of the fuzz targets: a clean end for the fatal
// configuration error, a quiet stdout, and a temporary board root.
#pragma once

#include <iniparser/dictionary.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace fuzz {

// Thrown by the fatal handler that Setup() installs: the fatal configuration
// error is a defined end of an input, not a finding.
struct FatalEnd {
    const char* signature;
    int line;
};

// Installs the throwing fatal handler and sends the library's stdout to
// /dev/null (set SYSTEMINFO_FUZZ_VERBOSE=1 to keep it). Call once.
void Setup();

// A temporary directory made the board root (SYSTEMINFO_ROOT) for the rest
// of the process; removed at exit. Returns its path.
const std::string& Root();

// Real path of a board path under Root().
std::string Path(const std::string& boardPath);

// Writes bytes to a board path (parent folders created); aborts on failure,
// since a harness that cannot write its input tests nothing.
void WriteFile(const std::string& boardPath, const void* data, size_t size);
void WriteFile(const std::string& boardPath, const std::string& bytes);
std::string ReadFile(const std::string& boardPath);

// Copies the example board into Root() (source: SYSTEMINFO_EXAMPLE_BOARD,
// else the tree this target was built from).
void CopyExampleBoard();

// A dictionary of "section:key" = value entries, each section's own entry
// made before its first key (as iniparser's loader makes it).
using Dictionary = std::unique_ptr<dictionary, void (*)(dictionary*)>;
Dictionary MakeDictionary(std::initializer_list<std::pair<std::string, std::string>> entries);

// A property of the code under test does not hold: report and crash, so
// that libFuzzer keeps the input.
[[noreturn]] void Violated(const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(cond)                      \
    do {                                      \
        if (!(cond)) ::fuzz::Violated(#cond); \
    } while (0)
