// A dictionary written back in INI form, such that loading the text again
// gives the same value for every key.
#pragma once

#include <string>

#include "IniparserCompat.h"

// iniparser_dump_ini writes values bare, and the loader cuts a bare value at
// ';' or '#'; such values (and values with surrounding blanks) are quoted
// here instead. Sections and keys keep the dictionary's order.
std::string IniToText(const dictionary* d);
