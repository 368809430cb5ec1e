#pragma once

#include <string>

// Resolves a board path under the board root (SYSTEMINFO_ROOT; unset or
// empty is "/"), so the target sees exactly its own paths; null becomes "".
// With a root other than "/" the root is also a fence: a relative path is
// taken under it, and a path that resolves outside it (after ".." and links)
// is refused with a message on stderr and given as "" (a missing file).
// SYSTEMINFO_ROOT_FENCE may name further folders (":" between them) that the
// root's links lead into. Without a root paths stay as they are.
std::string BoardPath(const char* path);
