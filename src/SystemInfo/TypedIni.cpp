// Typed access to single INI values and the brace-list parsers.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "BraceList.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "IniEdit.h"
#include "IniReader.h"
#include "SystemInfo.h"
#include "Trailer.h"

namespace {

// The model INI that model:gModelName of sys.ini names, loaded afresh so
// that any process may call the getters. Fatal at sysLine / modelLine.
dictionary* LoadModelIni(const char* signature, int sysLine, int modelLine) {
    dictionary* sys = ini::Load("/config/sys.ini");
    if (sys == nullptr) systeminfo::FatalError(signature, sysLine);
    dictionary* model = ini::Load(ini::GetString(sys, "model:gModelName", nullptr));
    iniparser_freedict(sys);
    if (model == nullptr) systeminfo::FatalError(signature, modelLine);
    return model;
}

const char kU8ArraySig[] = "VAPI_BOOL iniparser_getU8array(dictionary*, const char*, U16, U8*)";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// isdigit's class is 0-9 in every locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumberChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
}

// One number of a byte list, from its first digit up to a comma (consumed)
// or '}' or the end (left); fatal when it cannot be a number.
unsigned long ReadListNumber(const char** at) {
    const char* p = *at;
    // Most numbers are a few decimal digits right before the comma or '}':
    // read at once, with the value the rules below give them.
    unsigned long value = 0;
    int digits = 0;
    for (; IsDigit(p[digits]) && digits < 9; ++digits)
        value = value * 10 + static_cast<unsigned>(p[digits] - '0');
    const char end = p[digits];
    if (end == ',' || end == '}' || end == '\0') {
        *at = p + digits + (end == ',' ? 1 : 0);
        return value;
    }

    // At most 9 characters per number; a longer one cannot be a byte.
    char token[10] = {};
    int len = 0;
    int place = 0;
    for (; *p != '\0' && *p != ',' && *p != '}'; ++p) {
        if (*p == ' ') {
            place = 0;
            continue;
        }
        if (!IsNumberChar(*p)) {
            place = 0;
        } else {
            ++place;
            if (*p == 'x' && place >= 4) {
                std::puts("ERROR: Wrong volumn curve table in ini file ::  3 ");
                systeminfo::FatalError(kU8ArraySig, 1564);
            }
        }
        if (len == static_cast<int>(sizeof token) - 1) {
            std::puts("ERROR: Wrong volumn curve table in ini file ::  3 ");
            systeminfo::FatalError(kU8ArraySig, 1564);
        }
        token[len++] = *p;
    }
    if (*p == ',') ++p;
    *at = p;

    const bool hex = len > 1 && token[1] == 'x';
    const unsigned base = hex ? 16 : 10;
    value = 0;
    for (int i = hex ? 2 : 0; i < len; ++i) {
        int digit = HexDigitValue(token[i]);
        // Other characters pass the scan but carry no value.
        if (digit >= 0) value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

VAPI_U16 SystemInfo::IniGetBool(const char* key) {
    if (key == nullptr) return 0xFFFF;
    dictionary* model = LoadModelIni("VAPI_U16 SystemInfo::IniGetBool(const char*)", 4336, 4342);
    VAPI_U16 value = static_cast<VAPI_U16>(ini::GetBool(model, key, -1));
    iniparser_freedict(model);
    return value;
}

VAPI_U16 SystemInfo::IniGetInt(const char* key) {
    if (key == nullptr) return 0xFFFF;
    dictionary* model = LoadModelIni("VAPI_U16 SystemInfo::IniGetInt(const char*)", 4311, 4317);
    VAPI_U16 value = static_cast<VAPI_U16>(ini::GetInt(model, key, -1));
    iniparser_freedict(model);
    return value;
}

VAPI_BOOL SystemInfo::IniGetStr(const char* key, VAPI_U16 capacity, char* out) {
    static const char kSig[] = "VAPI_BOOL SystemInfo::IniGetStr(const char*, VAPI_U16, char*)";
    if (key == nullptr || out == nullptr) return 0;
    dictionary* model = LoadModelIni(kSig, 4359, 4365);
    const char* value = ini::GetString(model, key, nullptr);
    if (value == nullptr) {
        std::puts("ERROR: The panel name is empty.");
        systeminfo::FatalError(kSig, 4372);
    }
    size_t len = std::strlen(value);
    if (len + 1 > capacity) {
        std::puts("IniGetStrCallBack : the length of output string is not enough.");
        systeminfo::FatalError(kSig, 4380);
    }
    std::memset(out, 0, capacity);
    std::memcpy(out, value, len + 1);
    iniparser_freedict(model);
    return 1;
}

namespace {

// One value set in the text of a file as IniSetStr sets it, saying on stdout
// why not: *out gets the bytes to write.
bool EditText(const std::string& bytes, const std::string& realPath, const char* key,
              const char* value, bool sign, const std::string* expected, std::string* out) {
    ini::Reading before = ini::Parse(bytes.data(), bytes.size(), false);
    if (before.dict == nullptr) {
        std::printf("ERROR: Load %s error.\n", realPath.c_str());
        return false;
    }
    const bool has = ini::Has(before.dict, key);
    const bool asExpected =
        expected == nullptr || (has && ini::GetString(before.dict, key, "") == *expected);
    iniparser_freedict(before.dict);
    if (!has) {
        std::puts("ERROR: The key is empty.");
        return false;
    }
    if (!asExpected) {
        std::printf("ERROR: The value is not set: %s of %s changed since it was read.\n", key,
                    realPath.c_str());
        return false;
    }
    // Only the value on the key's line changes. A file that carried a
    // checksum trailer (or any file, with sign) gets its fresh one in the
    // same replacement, so it is never on disk with a stale one, and the
    // check below covers the bytes written, trailer included: a value that
    // would not load back as it was is not written.
    std::string edited, replacement;
    bool ok = ini::ReplaceValue(bytes, key, value, &edited);
    if (!ok) {
        // A key the reader gives a value that no line names as its own
        // section and key (a section name holding ':').
        std::printf("ERROR: The value is not set: no line of %s gives %s its value.\n",
                    realPath.c_str(), key);
        return false;
    }
    const bool signedFile =
        bytes.size() > trailer::kSize &&
        trailer::HasMarker(
            reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size() - trailer::kSize,
            trailer::kSize);
    if (ok && signedFile) ok = trailer::Refreshed(edited, &replacement);
    // A file too short for a trailer keeps none, as a refresh leaves it.
    if (ok && !signedFile && !(sign && trailer::Refreshed(edited, &replacement)))
        replacement = edited;
    if (!ok || !ini::LoadsAsEdited(bytes, replacement, key, value)) {
        std::puts("ERROR: The value is not set.");
        return false;
    }
    *out = replacement;
    return true;
}

}  // namespace

namespace ini {

std::vector<bool> SetAllInFile(const char* path,
                               const std::vector<std::pair<const char*, const char*>>& values,
                               bool sign, const std::string* expected) {
    const std::string realPath = files::BoardFile(path);
    // Read, edited and replaced under the writer's lock: an edit running
    // beside this one cannot be lost between the read and the replacement.
    // The values go in one after the other, each as its own edit would set
    // it, and the file is replaced once.
    std::vector<bool> set(values.size(), false);
    bool read = false;
    std::string error;
    const bool written = files::RewriteFile(
        realPath,
        [&](const std::string& bytes, std::string* replacementOut) {
            read = true;
            std::string text = bytes;
            bool any = false;
            for (size_t i = 0; i < values.size(); ++i) {
                std::string next;
                set[i] = EditText(text, realPath, values[i].first, values[i].second, sign, expected,
                                  &next);
                if (set[i]) text.swap(next);
                any = any || set[i];
            }
            *replacementOut = text;
            return any;
        },
        &error);
    if (written) return set;
    set.assign(values.size(), false);
    // The writer's own reason where the edit itself did not say one.
    if (!read) {
        std::printf("ERROR: Load %s error.\n", realPath.c_str());
        if (error.find(std::strerror(ENOENT)) == std::string::npos)
            std::printf("ERROR: %s\n", error.c_str());
    } else if (!error.empty()) {
        // A cut write leaves the old file, as a failed open would.
        if (error.rfind("cannot open", 0) == 0 || error == "interrupted")
            std::printf("ERROR: Can not open %s. \n", realPath.c_str());
        else
            std::printf("ERROR: %s\n", error.c_str());
    }
    return set;
}

bool SetInFile(const char* path, const char* key, const char* value, bool sign,
               const std::string* expected) {
    return SetAllInFile(path, {{key, value}}, sign, expected)[0];
}

}  // namespace ini

VAPI_BOOL SystemInfo::IniSetStr(char* path, char* key, char* value) {
    if (path == nullptr || key == nullptr || value == nullptr) {
        std::puts("ERROR: the parameter of IniSetStr fuction is NULL");
        return 0;
    }
    return ini::SetInFile(path, key, value, false) ? 1 : 0;
}

void SystemInfo::ParserStringToArray(const char* text, std::vector<std::string*>& out) {
    const char* const signature = __PRETTY_FUNCTION__;
    ini::ForEachListToken(ini::ListBody(text), [&](std::string_view token) {
        std::string* copy = nullptr;
        try {
            copy = new std::string(token);
        } catch (const std::bad_alloc&) {
            systeminfo::FatalError(signature, 7071);
        }
        out.push_back(copy);
    });
}

VAPI_BOOL iniparser_getU8array(dictionary* dict, const char* key, U16 size, U8* out) {
    if (dict == nullptr || key == nullptr || out == nullptr)
        systeminfo::FatalError(kU8ArraySig, 1491);
    const char* p = ini::GetString(dict, key, nullptr);
    if (p == nullptr) {
        std::memset(out, 0, size);
        return 0;
    }

    while (*p == ' ') ++p;
    if (*p != '{') {
        std::memset(out, 0, size);
        std::puts("ERROR: Wrong volumn curve table in ini file :: 1 ");
        systeminfo::FatalError(kU8ArraySig, 1522);
    }
    ++p;
    while (*p == ' ') ++p;

    // Most items are up to three decimal digits right before ',' or '}':
    // read here, the output not cleared first. Anything else, a fault
    // included, is left to the reading below.
    U16 index = 0;
    while (IsDigit(*p)) {
        const char* q = p;
        unsigned value = static_cast<unsigned>(*q++ - '0');
        if (IsDigit(*q)) value = value * 10 + static_cast<unsigned>(*q++ - '0');
        if (IsDigit(*q)) value = value * 10 + static_cast<unsigned>(*q++ - '0');
        if ((*q != ',' && *q != '}') || value > 255 || index >= size) break;
        out[index++] = static_cast<U8>(value);
        // Branches, not arithmetic, on the separator: the next load's
        // address is then known before this byte arrives.
        if (*q == '}') {
            std::memset(out + index, 0, size - index);
            return 1;
        }
        p = q + 1;
        while (*p == ' ') ++p;
    }
    // Bytes past the last value written are zero however the call ends, a
    // fatal end included.
    std::memset(out + index, 0, size - index);

    for (;;) {
        if (*p == '}') return 1;
        if (*p == '\0') {
            std::puts("ERROR: Wrong volumn curve table in ini file :: 5");
            systeminfo::FatalError(kU8ArraySig, 1635);
        }
        if (!IsDigit(*p)) {
            std::printf("ERROR: Wrong volumn curve table in ini file ::  2 - %c  \n", *p);
            systeminfo::FatalError(kU8ArraySig, 1542);
        }

        const unsigned long value = ReadListNumber(&p);
        // Too large for a byte, or one value more than the output holds.
        if (value > 255 || index >= size) systeminfo::FatalError(kU8ArraySig, 1618);
        out[index++] = static_cast<U8>(value);
        while (*p == ' ') ++p;
    }
}
