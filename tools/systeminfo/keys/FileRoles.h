// Which file of a board is which: the role of each file a watched run read,
// learnt as the library learns it, from the fixed paths and then from the
// values of the keys that name files (model:gModelName, panel:m_pPanelName,
// ...).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "KeyReference.h"
#include "session/LookupWatch.h"

namespace tool {
namespace keys {

// By board path.
std::map<std::string, keyref::Role> FileRoles(const std::vector<WatchedRead>& reads);

// The entry of the reference for a read of a file of that role: a key of the
// start-up, never one any component may ask for ("<section>:<key>"). Null
// when the reference has none.
const keyref::Entry* StartUpEntry(keyref::Role role, const std::string& key);

}  // namespace keys
}  // namespace tool
