// One value set in an INI file of the board tree, as the library's own edits
// set it; offered to the library's tool.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ini {

// IniSetStr's edit of the file at a board path, saying each failure on
// stdout as IniSetStr does. With sign, the file leaves with a valid trailer
// (one it lacked is added) in the same replacement; without, only a file
// that had one keeps it fresh. With expected, only while the key's text in
// the file, read under the writer's lock, is still *expected: an editor that
// showed that text writes over nobody's newer value.
bool SetInFile(const char* path, const char* key, const char* value, bool sign,
               const std::string* expected = nullptr);
// Several values set so, in order, and the file replaced once: each set
// value is in it or none is. Which were set.
std::vector<bool> SetAllInFile(const char* path,
                               const std::vector<std::pair<const char*, const char*>>& values,
                               bool sign, const std::string* expected = nullptr);

}  // namespace ini
