// The roles of a board's files, from a watched run.
#include "keys/FileRoles.h"

namespace tool {
namespace keys {

// Starts from three fixed paths and follows the reads in order, giving a role to each file named
// by a key of a file whose role is already known, with StartUpEntry telling which keys name files.
std::map<std::string, keyref::Role> FileRoles(const std::vector<WatchedRead>& reads) {
    std::map<std::string, keyref::Role> roles = {
        {"/config/sys.ini", keyref::Role::kSys},
        {"/Customer/DLC/DLC.ini", keyref::Role::kDlc},
        {"/Customer/ColorMatrix/ColorMatrix.ini", keyref::Role::kColorMatrix},
    };
    for (const WatchedRead& r : reads) {
        if (!r.found) continue;
        auto role = roles.find(r.file);
        if (role == roles.end()) continue;
        const keyref::Entry* e = StartUpEntry(role->second, r.key);
        // A path that already has a role keeps it, since emplace does not overwrite.
        if (e != nullptr && e->namesFile) roles.emplace(r.value, e->named);
    }
    return roles;
}

const keyref::Entry* StartUpEntry(keyref::Role role, const std::string& key) {
    // Entries open to any name are passed over; the first match wins.
    for (const keyref::Entry& e : keyref::Reference())
        if (e.role == role && !keyref::AnyName(e) && keyref::Matches(e, key)) return &e;
    return nullptr;
}

}  // namespace keys
}  // namespace tool
