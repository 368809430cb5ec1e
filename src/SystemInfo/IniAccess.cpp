#include "IniAccess.h"

#include <cstdlib>

#include "BoardRoot.h"

namespace ini {

dictionary* Load(const char* path) {
    if (path == nullptr) return nullptr;
    return iniparser_load(BoardPath(path).c_str());
}

// A section entry is stored with a null value; a missing key gives the
// default we pass, null. Either way there is no value to convert.
static const char* Value(const dictionary* d, const char* key) {
    if (d == nullptr || key == nullptr) return nullptr;
    return iniparser_getstring(d, key, nullptr);
}

const char* GetString(const dictionary* d, const char* key, const char* def) {
    const char* v = Value(d, key);
    return v != nullptr ? v : def;
}

bool Has(const dictionary* d, const char* key) { return Value(d, key) != nullptr; }

int GetInt(const dictionary* d, const char* key, int def) {
    return Value(d, key) != nullptr ? iniparser_getint(d, key, def) : def;
}

long GetLong(const dictionary* d, const char* key, long def) {
    return Value(d, key) != nullptr ? iniparser_getlongint(d, key, def) : def;
}

unsigned int GetUnsigned(const dictionary* d, const char* key, unsigned int def) {
    const char* v = Value(d, key);
    return v != nullptr ? static_cast<unsigned int>(std::strtoul(v, nullptr, 0)) : def;
}

int GetBool(const dictionary* d, const char* key, int def) {
    return Value(d, key) != nullptr ? iniparser_getboolean(d, key, def) : def;
}

}  // namespace ini

unsigned int iniparser_getunsignedint(const dictionary* d, const char* key, unsigned int notfound) {
    return ini::GetUnsigned(d, key, notfound);
}

int iniparser_setstring(dictionary* d, const char* key, const char* value) {
    return iniparser_set(d, key, value);
}
