// A folder standing in for the USB stick of the picture-quality update:
// stand-ins for mount and umount come first on the PATH of the commands the
// library runs. "mount DEV DIR" of the stick's device copies the folder's
// view into DIR, the plain "mount" then lists the device as mounted on DIR
// until "umount DIR"; a remount is a no-op and anything else is refused, so
// nothing of the PC is ever mounted.
//
// The view answers the names the set asks for as a FAT file system does:
// case-insensitively (the kernel does it on the set; a PC's folder is case
// sensitive). The stick folder itself is only read.
#pragma once

#include <string>
#include <vector>

namespace tool {

class StickStandIn {
public:
    // What the view holds under a name the set asks for.
    struct Name {
        std::string asked;                // as the set asks for it
        std::string found;                // the entry of the stick folder it opens ("" none)
        std::vector<std::string> others;  // entries of the same name in another case,
                                          // which a FAT file system cannot hold
    };

    StickStandIn() = default;
    StickStandIn(const StickStandIn&) = delete;
    StickStandIn& operator=(const StickStandIn&) = delete;
    // PATH as it was; the stand-ins and the view removed.
    ~StickStandIn();

    // device: the real path the library mounts (its board path under the
    // root). False with *error set when the stand-ins cannot be made.
    bool Install(const std::string& stick, const std::string& device,
                 const std::vector<std::string>& asked, std::string* error);
    const std::vector<Name>& Names() const { return names_; }
    // Whether a mount of the device was taken (the update saw a stick).
    bool WasMounted() const;
    // The same as the destructor; safe to call more than once.
    void Remove();

private:
    std::string dir_;  // the stand-ins, the view and the state
    std::string oldPath_;
    bool hadPath_ = false;
    std::vector<Name> names_;
};

}  // namespace tool
