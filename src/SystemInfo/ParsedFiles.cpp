// The files of the set as their loads read them. The start-up check reads
// every file again right after the set was loaded; bytes that a load has
// just parsed need no second parse to tell that they parse.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "IniAccess.h"
#include "IniReader.h"

namespace ini {
namespace {

struct Kept {
    std::string real;
    std::unique_ptr<char[]> data;
    size_t size;
};

std::mutex g_mutex;
std::vector<Kept> g_kept;  // guarded by g_mutex; one per real path, the last load
thread_local int t_keeping = 0;

}  // namespace

KeepParsedFiles::KeepParsedFiles() { ++t_keeping; }
KeepParsedFiles::~KeepParsedFiles() { --t_keeping; }

bool KeepingParsedFiles() { return t_keeping > 0; }

void KeepParsed(const std::string& real, std::unique_ptr<char[]> data, size_t size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Kept& k : g_kept) {
        if (k.real == real) {
            k.data = std::move(data);
            k.size = size;
            return;
        }
    }
    g_kept.push_back({real, std::move(data), size});
}

bool ParsedBefore(const std::string& realPath, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Kept& k : g_kept)
        if (k.real == realPath)
            return k.size == bytes.size() && std::memcmp(k.data.get(), bytes.data(), k.size) == 0;
    return false;
}

void ForgetParsedFiles() {
    std::vector<Kept> gone;
    std::lock_guard<std::mutex> lock(g_mutex);
    gone.swap(g_kept);
}

}  // namespace ini
