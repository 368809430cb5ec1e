#pragma once

#include <string>

// Resolves an absolute board path under the board root (SYSTEMINFO_ROOT;
// unset or empty is "/"), so the target sees exactly its own paths. Relative
// paths and null stay as they are (null becomes "").
std::string BoardPath(const char* path);
