// The two lookups the platform's iniparser build has and Debian's 4.1 lacks.
#pragma once

#include <iniparser/iniparser.h>

// Unsigned lookup with the integer lookup's number syntax (decimal, 0 octal,
// 0x hexadecimal). A key naming a section counts as missing.
unsigned int iniparser_getunsignedint(const dictionary* d, const char* key, unsigned int notfound);

// Replaces the value of a key; 0 on success.
int iniparser_setstring(dictionary* d, const char* key, const char* value);
