// The two lookups the platform's iniparser build has and Debian's 4.1 lacks.
// The build checks which the iniparser in use has (SYSTEMINFO_HAVE_...):
// the platform's own are used where they exist, and the library defines the
// missing ones itself, hidden in it, so that the set's process never sees a
// second definition of an iniparser name.
#pragma once

#include <iniparser/iniparser.h>

#if !SYSTEMINFO_HAVE_INIPARSER_GETUNSIGNEDINT
// Unsigned lookup with the integer lookup's number syntax (decimal, 0 octal,
// 0x hexadecimal). A key naming a section counts as missing.
unsigned int iniparser_getunsignedint(const dictionary* d, const char* key, unsigned int notfound);
#endif

#if !SYSTEMINFO_HAVE_INIPARSER_SETSTRING
// Replaces the value of a key; 0 on success.
int iniparser_setstring(dictionary* d, const char* key, const char* value);
#endif
