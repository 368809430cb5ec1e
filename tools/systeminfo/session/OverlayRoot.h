// A temporary board root standing in for the user's tree with some files of
// its own (the command line of --cmdline, the file a set would write): its
// entries link to the tree, except that the folders on the way to such a
// file are folders of their own and the file holds the bytes given. Nothing
// is written into the user's tree.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tool {

// Paths under one root printed as paths under another: a string that is
// from, or starts with from and '/', gets to in its place. An empty from
// maps nothing.
struct PathMap {
    std::string from, to;
    bool Maps(std::string_view s) const {
        return !from.empty() && s.compare(0, from.size(), from) == 0 &&
               (s.size() == from.size() || s[from.size()] == '/');
    }
    std::string Apply(std::string_view s) const {
        return Maps(s) ? to + std::string(s.substr(from.size())) : std::string(s);
    }
    // Every string in json.
    void Apply(nlohmann::ordered_json& json) const;
};

class OverlayRoot {
public:
    OverlayRoot() = default;
    OverlayRoot(const OverlayRoot&) = delete;
    OverlayRoot& operator=(const OverlayRoot&) = delete;
    ~OverlayRoot() { Remove(); }

    // files: board path ("/proc/cmdline") -> bytes. False with *error set
    // when it cannot be built (nothing is left behind).
    bool Build(const std::string& userRoot, const std::map<std::string, std::string>& files,
               std::string* error);
    // The overlay's path; empty when there is none.
    const std::string& Path() const { return path_; }
    // Strings that start with the overlay's path get userRoot instead, so
    // that printed paths name the user's files.
    PathMap PathsTo(const std::string& userRoot) const;
    // The same within a text: every occurrence of the overlay's path.
    std::string MapPaths(std::string text, const std::string& userRoot) const;
    // Removes the links, never what they point to; safe to call more than once.
    void Remove();

private:
    std::string path_;
};

}  // namespace tool
