#include "session/OverlayRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tool {

bool OverlayRoot::Build(const std::string& userRoot, const std::string& cmdline,
                        std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/systeminfo-root-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        *error = "cannot create a temporary root for --cmdline: " + std::string(strerror(errno));
        return false;
    }
    path_ = buf.data();
    std::error_code ec;
    const fs::path user(userRoot), overlay(path_);
    auto linkEntries = [&](const fs::path& from, const fs::path& to, const char* except) {
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path name = it->path().filename();
            if (name == except) continue;
            fs::create_symlink(it->path(), to / name, ec);
            if (ec) return;
        }
    };
    linkEntries(user, overlay, "proc");
    if (!ec) fs::create_directory(overlay / "proc", ec);
    if (!ec && fs::is_directory(user / "proc"))
        linkEntries(user / "proc", overlay / "proc", "cmdline");
    if (!ec) {
        std::ofstream out(overlay / "proc" / "cmdline", std::ios::binary | std::ios::trunc);
        out << cmdline << '\n';
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        *error = "cannot build the temporary root for --cmdline: " + ec.message();
        Remove();
        return false;
    }
    return true;
}

void OverlayRoot::MapPaths(nlohmann::ordered_json& json, const std::string& userRoot) const {
    if (path_.empty()) return;
    if (json.is_string()) {
        const std::string& s = json.get_ref<const std::string&>();
        if (s.compare(0, path_.size(), path_) == 0 &&
            (s.size() == path_.size() || s[path_.size()] == '/')) {
            std::string user = userRoot == "/" ? std::string() : userRoot;
            json = user + s.substr(path_.size());
        }
    } else if (json.is_structured()) {
        for (auto& item : json) MapPaths(item, userRoot);
    }
}

void OverlayRoot::Remove() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
}

}  // namespace tool
