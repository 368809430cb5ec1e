/*
 * Puts scripts named mount and umount first on this process's PATH, so that the commands it runs
 * copy a folder where they would mount a device. Install builds a temporary folder holding a view
 * of symlinks into the stick folder and a bin with both scripts, and changes PATH as its last
 * step. The scripts and the class share only files there: mount writes "mounted" and "taken",
 * umount removes "mounted", and WasMounted looks for "taken". Remove restores PATH and deletes
 * that folder, so WasMounted has to be asked before it.
 */
#include "session/StickStandIn.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "integrity/Integrity.h"

namespace fs = std::filesystem;

namespace tool {
namespace {

// FAT folds case for lookups; ASCII letters are all its short names hold,
// and all the names the set asks for.
std::string Folded(std::string name) {
    // A plain range test keeps the locale out of it; bytes outside A to Z, such as those of UTF-8
    // letters, pass unchanged.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The stand-in scripts; each VIEW, STATE and DEVICE is replaced by the
// shell-quoted path.
const char kMount[] = R"SH(#!/bin/sh
# mount as the tool's usb command stands in for it: the stick folder's view
# on the stick's device, nothing mounted for real.
if [ $# -eq 0 ]; then
  [ -f @STATE@ ] && printf '%s on %s type vfat (rw)\n' @DEVICE@ "$(cat @STATE@)"
  exit 0
fi
if [ "$1" = -o ] && [ $# -eq 3 ]; then
  exit 0  # remounting /config: a PC's tree is writable as it is
fi
if [ $# -eq 2 ] && [ "$1" = @DEVICE@ ]; then
  if [ -f @STATE@ ]; then echo 'mount: the stick is already mounted' >&2; exit 32; fi
  [ -d "$2" ] || { echo "mount: $2: mount point does not exist" >&2; exit 32; }
  cp -R -L -- @VIEW@/. "$2/" || exit 32
  printf '%s' "$2" > @STATE@
  : > @TAKEN@
  exit 0
fi
echo "mount: only the stick stands in here, not: mount $*" >&2
exit 32
)SH";
// The argument must match the recorded folder as text: after a mount on /mnt/usb, "/mnt/usb/" is
// refused. The mount point itself stays, and the state goes only once its contents are deleted, so
// a failed umount still lists as mounted.
const char kUmount[] = R"SH(#!/bin/sh
# umount as the tool's usb command stands in for it.
if [ $# -eq 1 ] && [ -f @STATE@ ] && [ "$1" = "$(cat @STATE@)" ]; then
  find "$1" -mindepth 1 -delete && rm -f @STATE@
  exit $?
fi
echo "umount: $*: not mounted" >&2
exit 32
)SH";

// One pass, so that a path holding another word's name stays as it is.
std::string Filled(const std::string& script, const std::map<std::string, std::string>& words) {
    std::string out;
    for (size_t at = 0; at < script.size();) {
        const size_t open = script.find('@', at);
        // Without the npos test, open + 1 would wrap to 0 and the search would restart at the top
        // of the script.
        const size_t close = open == std::string::npos ? open : script.find('@', open + 1);
        auto word = close == std::string::npos
                        ? words.end()
                        : words.find(script.substr(open + 1, close - open - 1));
        // An unknown word gives up only its opening @, as its closing one may open the next word:
        // "a@b@VIEW@" first yields "a@", then "b" and the view's path.
        if (word == words.end()) {
            const size_t upTo = open == std::string::npos ? script.size() : open + 1;
            out += script.substr(at, upTo - at);
            at = upTo;
            continue;
        }
        out += script.substr(at, open - at) + word->second;
        at = close + 1;
    }
    return out;
}

bool WriteScript(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test lets a failed flush, as on a full disk, count as a failure too.
    out.close();
    return out && chmod(path.c_str(), 0700) == 0;
}

}  // namespace

StickStandIn::~StickStandIn() { Remove(); }

void StickStandIn::Remove() {
    // An empty dir_ means nothing is installed, so PATH is left alone.
    if (dir_.empty()) return;
    if (hadPath_)
        setenv("PATH", oldPath_.c_str(), 1);
    else
        unsetenv("PATH");
    // Once more after a failure, as the overlay root does.
    std::error_code ec;
    // remove_all deletes the view's symlinks without following them, so the stick's files stay.
    if (fs::remove_all(dir_, ec) == static_cast<std::uintmax_t>(-1) || ec) fs::remove_all(dir_, ec);
    dir_.clear();
}

bool StickStandIn::Install(const std::string& stick, const std::string& device,
                           const std::vector<std::string>& asked, std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/systeminfo-stick-XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) {
        *error = "cannot create the stick's stand-ins: " + std::string(std::strerror(errno));
        return false;
    }
    dir_ = tmpl;
    // Saved before the first step that can fail into Remove, which writes these values back.
    const char* path = std::getenv("PATH");
    hadPath_ = path != nullptr;
    oldPath_ = hadPath_ ? path : "";

    std::error_code ec;
    const fs::path view = fs::path(dir_) / "view", bin = fs::path(dir_) / "bin";
    fs::create_directory(view, ec);
    if (!ec) fs::create_directory(bin, ec);
    if (ec) {
        *error = "cannot make the stick's stand-ins in " + dir_ + ": " + ec.message();
        Remove();
        return false;
    }
    // The stick's entries by folded name, in name order.
    std::map<std::string, std::vector<std::string>> byFolded;
    for (fs::directory_iterator it(stick, ec), end; !ec && it != end; it.increment(ec))
        byFolded[Folded(it->path().filename().string())].push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes front() predictable, with "UPDATE.BIN" ahead
    // of "update.bin".
    for (auto& [folded, entries] : byFolded) std::sort(entries.begin(), entries.end());
    if (ec) {
        *error = "cannot read the stick folder " + stick + ": " + ec.message();
        Remove();
        return false;
    }
    // Each asked name opens the entry of that name in any case (the one
    // spelt as asked, where a PC folder has several); the rest of the stick
    // shows under its own names.
    names_.clear();
    for (const std::string& name : asked) {
        Name n;
        n.asked = name;
        auto it = byFolded.find(Folded(name));
        if (it != byFolded.end()) {
            std::vector<std::string> entries = it->second;
            auto exact = std::find(entries.begin(), entries.end(), name);
            n.found = exact != entries.end() ? *exact : entries.front();
            for (const std::string& e : entries)
                if (e != n.found) n.others.push_back(e);
            // Taken out so that the loop below doesn't link it again under its own name.
            byFolded.erase(it);
        }
        // The target must be absolute, since a relative one would be resolved from the view
        // folder.
        if (!n.found.empty())
            fs::create_symlink(fs::absolute(fs::path(stick) / n.found), view / name, ec);
        if (ec) break;
        names_.push_back(n);
    }
    for (const auto& [folded, entries] : byFolded) {
        // A later successful create_symlink would clear ec and hide the error.
        if (ec) break;
        fs::create_symlink(fs::absolute(fs::path(stick) / entries.front()), view / entries.front(),
                           ec);
    }
    const std::map<std::string, std::string> words = {
        {"VIEW", integrity::ShellQuote(view.string())},
        {"STATE", integrity::ShellQuote((fs::path(dir_) / "mounted").string())},
        {"TAKEN", integrity::ShellQuote((fs::path(dir_) / "taken").string())},
        {"DEVICE", integrity::ShellQuote(device)}};
    if (ec || !WriteScript(bin / "mount", Filled(kMount, words)) ||
        !WriteScript(bin / "umount", Filled(kUmount, words))) {
        *error = "cannot make the stick's stand-ins in " + dir_ +
                 (ec ? ": " + ec.message() : std::string());
        Remove();
        return false;
    }
    setenv("PATH", (bin.string() + (hadPath_ ? ":" + oldPath_ : std::string())).c_str(), 1);
    return true;
}

// umount leaves "taken" in place, so this stays true after the stick is unmounted, until Remove.
bool StickStandIn::WasMounted() const {
    std::error_code ec;
    return !dir_.empty() && fs::exists(fs::path(dir_) / "taken", ec);
}

}  // namespace tool
