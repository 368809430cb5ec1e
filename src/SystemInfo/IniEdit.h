// Setting one value in the text of an INI file so that nothing else of the
// text changes: comments, blank lines, case, order, spacing and the other
// values stay byte for byte, as the board engineers wrote them.
#pragma once

#include <string>

#include "IniSet.h"

namespace ini {

// text with the value on the key's line (the key's last occurrence, the one
// a load keeps) replaced by value, quoted where it must be; a value that ran
// over continued lines leaves one line. False when no line of text gives the
// key a value. The result is not checked: see LoadsAsEdited.
bool ReplaceValue(const std::string& text, const char* key, const char* value, std::string* out);

// True when edited loads to exactly the dictionary text loads to, but for
// key, which holds value: some values (a line break, a line the reader
// cannot tell from a comment) have no INI form, and writing them would lose
// data.
bool LoadsAsEdited(const std::string& text, const std::string& edited, const char* key,
                   const char* value);

}  // namespace ini
