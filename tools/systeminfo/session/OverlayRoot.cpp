/*
 * Builds a throwaway directory tree that mirrors a board root through symlinks, with chosen files
 * replaced by given bytes. Build first works out which folders must be real, then links the
 * remaining entries of those folders, then writes the files. While path_ is set, PathsTo and
 * MapPaths translate overlay paths back to the user's; Remove deletes the tree and clears path_,
 * after which they map nothing.
 */
#include "session/OverlayRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tool {
namespace {

// An empty root for "/" keeps the slash after the overlay's path from doubling: /proc/cmdline, not
// //proc/cmdline.
std::string ShownRoot(const std::string& userRoot) {
    return userRoot == "/" ? std::string() : userRoot;
}

}  // namespace

bool OverlayRoot::Build(const std::string& userRoot,
                        const std::map<std::string, std::string>& files, std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/systeminfo-root-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkdtemp fills in the X's in place, hence the writable, null-terminated copy.
    if (mkdtemp(buf.data()) == nullptr) {
        *error = "cannot create a temporary root: " + std::string(strerror(errno));
        return false;
    }
    // From here on the folder exists, so a failure has to go through Remove.
    path_ = buf.data();
    std::error_code ec;
    const fs::path user(userRoot), overlay(path_);

    // Folders of the overlay's own (relative, "" the top) and, in each, the
    // names that are not links.
    std::map<fs::path, std::set<fs::path>> own{{fs::path(), {}}};
    for (const auto& [boardPath, bytes] : files) {
        const fs::path rel = fs::path(boardPath).relative_path().lexically_normal();
        // A path like /../x would land outside the overlay, and /proc/ ends without a file name.
        if (rel.empty() || rel.filename().empty() || *rel.begin() == "..") {
            *error = "cannot stand in for " + boardPath;
            Remove();
            return false;
        }
        fs::path folder;
        for (const fs::path& part : rel) {
            // /proc/cmdline gives own[""] = {proc} and own["proc"] = {cmdline}: proc becomes a
            // real folder whose other entries are linked.
            own[folder].insert(part);
            folder /= part;
        }
    }
    for (const auto& [folder, except] : own) {
        fs::create_directories(overlay / folder, ec);
        if (ec) break;
        if (!fs::is_directory(user / folder)) continue;
        for (fs::directory_iterator it(user / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path name = it->path().filename();
            // A link under this name would send the later write through to the user's tree.
            if (except.count(name)) continue;
            fs::create_symlink(it->path(), overlay / folder / name, ec);
            if (ec) break;
        }
        if (ec) break;
    }
    for (auto it = files.begin(); !ec && it != files.end(); ++it) {
        std::ofstream out(overlay / fs::path(it->first).relative_path().lexically_normal(),
                          std::ios::binary | std::ios::trunc);
        out << it->second;
        out.close();
        // Tested after close, which flushes the buffer, so that a full disk is noticed.
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        *error = "cannot build the temporary root: " + ec.message();
        Remove();
        return false;
    }
    return true;
}

void PathMap::Apply(nlohmann::ordered_json& json) const {
    if (from.empty()) return;
    if (json.is_string()) {
        const std::string& s = json.get_ref<const std::string&>();
        if (Maps(s)) json = Apply(std::string_view(s));
    } else if (json.is_structured()) {
        // Iterating an object yields its values; the keys keep their text.
        for (auto& item : json) Apply(item);
    }
}

PathMap OverlayRoot::PathsTo(const std::string& userRoot) const {
    if (path_.empty()) return PathMap();
    return PathMap{path_, ShownRoot(userRoot)};
}

std::string OverlayRoot::MapPaths(std::string text, const std::string& userRoot) const {
    if (path_.empty()) return text;
    const std::string user = ShownRoot(userRoot);
    // The search resumes behind the inserted root, so a user root that itself contains the
    // overlay's path cannot loop forever.
    for (size_t at = text.find(path_); at != std::string::npos;
         at = text.find(path_, at + user.size()))
        text.replace(at, path_.size(), user);
    return text;
}

void OverlayRoot::Remove() {
    if (path_.empty()) return;
    // Once more after a failure: one failed call (a busy or interrupted
    // file system) would leave the whole overlay behind.
    std::error_code ec;
    if (fs::remove_all(path_, ec) == static_cast<std::uintmax_t>(-1) || ec)
        fs::remove_all(path_, ec);
    path_.clear();
}

}  // namespace tool
