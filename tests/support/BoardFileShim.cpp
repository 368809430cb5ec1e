/*
 * Prepares the environment in which child processes preload the file shim, and turns a directory
 * tree into text that can be compared. WithBoardFileShim swaps LD_PRELOAD and ASAN_OPTIONS for its
 * lifetime, while the fault itself is armed through a separate variable. At a fatal end the
 * installed handler prints the tree's digest, to be matched against one taken earlier.
 */
#include "BoardFileShim.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "SystemInfoFatal.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// XORs in each byte, then multiplies, wrapping at 64 bits. Results are only compared with each
// other; empty input gives the starting value.
uint64_t Fnv(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Keeps a variable that was unset apart from one that was set but empty.
void Restore(const char* name, bool had, const std::string& old) {
    if (had)
        setenv(name, old.c_str(), 1);
    else
        unsetenv(name);
}

void DigestThenAbort(const char*, int) {
    // Must come first: an armed read fault would also hit the digest's own reading of that file.
    DisarmReadFault();
    const char* root = std::getenv("SYSTEMINFO_ROOT");
    std::fputs(DigestText(TreeDigest(root != nullptr ? root : "")).c_str(), stdout);
    // abort need not flush stdio buffers, so the digest could be lost without this.
    std::fflush(stdout);
    std::abort();
}

}  // namespace

std::string TreeDigest(const std::string& root) {
    // The map sorts by path, since directory iteration has no fixed order.
    std::map<std::string, std::string> lines;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root, ec).string();
        // Does not follow links, so a link is recorded by its target text and not by the file
        // behind it.
        const fs::file_status st = it->symlink_status(ec);
        std::string line;
        if (fs::is_symlink(st)) {
            line = "link -> " + fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_directory(st)) {
            line = "dir";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            // 16 hex digits and the terminator.
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx",
                          static_cast<unsigned long long>(Fnv(bytes)));
            line = "file " + std::to_string(bytes.size()) + " " + hash;
        }
        lines[rel] = line;
    }
    std::string out;
    for (const auto& [path, line] : lines) out += path + ": " + line + "\n";
    return out;
}

std::string DigestText(const std::string& digest) { return "tree:\n" + digest; }

WithBoardFileShim::WithBoardFileShim() {
    const char* shim = std::getenv("SYSTEMINFO_BOARD_FILE_SHIM");
    if (shim == nullptr || shim[0] == '\0') return;
    available_ = true;
    if (const char* v = std::getenv("LD_PRELOAD")) hadPreload_ = true, oldPreload_ = v;
    if (const char* v = std::getenv("ASAN_OPTIONS")) hadAsan_ = true, oldAsan_ = v;
    setenv("LD_PRELOAD", shim, 1);
    // The sanitizer runtime wants to come first; the shim only forwards.
    const std::string asan = (hadAsan_ && !oldAsan_.empty() ? oldAsan_ + ":" : std::string()) +
                             "verify_asan_link_order=0";
    // Options already set stay in front: "a=1" becomes "a=1:verify_asan_link_order=0".
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
}

WithBoardFileShim::~WithBoardFileShim() {
    if (!available_) return;
    Restore("LD_PRELOAD", hadPreload_, oldPreload_);
    Restore("ASAN_OPTIONS", hadAsan_, oldAsan_);
}

void ArmReadFault(const std::string& spec) { setenv("SYSTEMINFO_READ_FAULT", spec.c_str(), 1); }
void DisarmReadFault() { unsetenv("SYSTEMINFO_READ_FAULT"); }

void PrintTreeDigestAtFatal() { SystemInfo_SetFatalHandler(DigestThenAbort); }

}  // namespace testsupport
