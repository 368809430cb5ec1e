/*
 * Gives a fuzz target a private board tree on disk and turns the library's fatal configuration
 * errors into C++ exceptions. The first call of Root() makes the tree and sets SYSTEMINFO_ROOT;
 * the file helpers get there through Path(), so they need no creation step of their own. Setup()
 * does not touch the tree and has to run before code that may end fatally.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "SystemInfoFatal.h"

namespace fuzz {
namespace {

void ThrowFatalEnd(const char* signature, int line) { throw FatalEnd{signature, line}; }

std::string MakeRoot() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp() overwrites the six X's in place, so the template has to be a writable string.
    std::string templ =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/systeminfo-fuzz-XXXXXX";
    if (mkdtemp(&templ[0]) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    setenv("SYSTEMINFO_ROOT", templ.c_str(), 1);
    return templ;
}

// Never deleted, so the path is still readable when the exit handler runs.
std::string* g_root = nullptr;
pid_t g_owner = 0;

void RemoveRoot() {
    // libFuzzer's fork and merge modes run children; only the maker cleans up.
    if (g_root == nullptr || getpid() != g_owner) return;
    // With an error code, a failed removal is ignored instead of throwing inside an exit handler.
    std::error_code ec;
    std::filesystem::remove_all(*g_root, ec);
}

}  // namespace

void Setup() {
    SystemInfo_SetFatalHandler(ThrowFatalEnd);
    const char* verbose = std::getenv("SYSTEMINFO_FUZZ_VERBOSE");
    if (verbose == nullptr || verbose[0] == '\0' || verbose[0] == '0') {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    }
}

const std::string& Root() {
    if (g_root == nullptr) {
        g_root = new std::string(MakeRoot());
        g_owner = getpid();
        std::atexit(RemoveRoot);
    }
    return *g_root;
}

// Plain concatenation: without its leading '/', "a.ini" would land beside the root directory, not
// in it.
std::string Path(const std::string& boardPath) { return Root() + boardPath; }

void WriteFile(const std::string& boardPath, const void* data, size_t size) {
    const std::filesystem::path real = Path(boardPath);
    std::error_code ec;
    std::filesystem::create_directories(real.parent_path(), ec);
    std::FILE* f = std::fopen(real.c_str(), "wb");
    // An empty input skips fwrite, so data may then be null. fclose is checked too, as buffered
    // bytes may fail only when flushed.
    if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", real.c_str());
        std::abort();
    }
}

void WriteFile(const std::string& boardPath, const std::string& bytes) {
    WriteFile(boardPath, bytes.data(), bytes.size());
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& boardPath) {
    std::ifstream in(Path(boardPath), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void CopyExampleBoard() {
    const char* env = std::getenv("SYSTEMINFO_EXAMPLE_BOARD");
    const std::string source =
        env != nullptr && env[0] != '\0' ? env : SYSTEMINFO_EXAMPLE_BOARD_DIR;
    std::error_code ec;
    std::filesystem::copy(source, Root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy %s: %s\n", source.c_str(), ec.message().c_str());
        std::abort();
    }
}

Dictionary MakeDictionary(std::initializer_list<std::pair<std::string, std::string>> entries) {
    Dictionary d(dictionary_new(0), dictionary_del);
    std::set<std::string> sections;
    for (const auto& [key, value] : entries) {
        const std::string section = key.substr(0, key.find(':'));
        // insert().second is true only for a section's first key: "a:x", "a:y" sets "a" once,
        // without a value.
        if (sections.insert(section).second) dictionary_set(d.get(), section.c_str(), nullptr);
        dictionary_set(d.get(), key.c_str(), value.c_str());
    }
    return d;
}

void Violated(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

}  // namespace fuzz
