// A temporary board root standing in for the user's tree when a command
// line is given (--cmdline): its entries link to the tree, except that
// proc/cmdline is a file of its own. Nothing is written into the user's tree.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tool {

class OverlayRoot {
public:
    OverlayRoot() = default;
    OverlayRoot(const OverlayRoot&) = delete;
    OverlayRoot& operator=(const OverlayRoot&) = delete;
    ~OverlayRoot() { Remove(); }

    // False with *error set when it cannot be built (nothing is left behind).
    bool Build(const std::string& userRoot, const std::string& cmdline, std::string* error);
    // The overlay's path; empty when there is none.
    const std::string& Path() const { return path_; }
    // Strings that start with the overlay's path get userRoot instead, so
    // that printed paths name the user's files.
    void MapPaths(nlohmann::ordered_json& json, const std::string& userRoot) const;
    // Removes the links, never what they point to; safe to call more than once.
    void Remove();

private:
    std::string path_;
};

}  // namespace tool
