// Factory switches on the kernel command line: FAC_BOOT=<fields>, each field
// a letter, a colon, its text and a semicolon (FAC_BOOT=P:2;).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "SystemInfo.h"

namespace {

const char kFacBoot[] = "FAC_BOOT=";

// The first line of the command line into a cleared buffer; false when the
// file cannot be read.
bool ReadCmdLine(char (&buf)[1024]) {
    std::memset(buf, 0, sizeof buf);
    std::string bytes;
    if (!files::ReadBoardRegularFile("/proc/cmdline", sizeof buf - 1, &bytes)) return false;
    // As fgets: up to and with the first line break.
    const size_t end = bytes.find('\n');
    std::memcpy(buf, bytes.data(), end == std::string::npos ? bytes.size() : end + 1);
    return true;
}

}  // namespace

char* SystemInfo::FindOutFacATSettingStringInCmdLine(const char* name, char* cmdline) {
    if (cmdline == nullptr) {
        std::puts("\nFAC TEST is Enable, but read cmdline FAIL!!\n");
        return nullptr;
    }
    if (name == nullptr) return nullptr;
    char* at = std::strstr(cmdline, name);
    if (at == nullptr) return nullptr;
    char* eq = std::strchr(at, '=');
    if (eq == nullptr) return nullptr;
    // The argument runs to the next space.
    if (char* space = std::strchr(at, ' ')) *space = '\0';
    return eq + 1;
}

int SystemInfo::GetFieldContent(const char* text, const char* field, char* out) {
    if (text == nullptr || field == nullptr || out == nullptr) return 0;
    const char* at = std::strstr(text, field);
    if (at == nullptr || at[0] == '\0' || at[1] != ':') return 0;
    const char* start = at + 2;
    const char* end = std::strchr(start, ';');
    if (end == nullptr) return 0;
    int len = static_cast<int>(end - start);
    std::memcpy(out, start, static_cast<size_t>(len));
    out[len] = '\0';
    std::printf("%s(%d)=%s\n", field, len, out);
    return len;
}

int SystemInfo::GetFactoryTestField_P() {
    char line[1024];
    if (!ReadCmdLine(line)) return 0;
    const char* value = FindOutFacATSettingStringInCmdLine(kFacBoot, line);
    if (value == nullptr) return 0;
    // The value lives in line, which receives the field's text.
    char fields[1024] = {};
    std::snprintf(fields, sizeof fields, "%s", value);
    if (GetFieldContent(fields, "P", line) != 1) return 0;
    int p = std::atoi(line);
    std::printf("%s %s %d Field_P = %d\n", "./src/SystemInfo", "GetFactoryTestField_P", 2605, p);
    return p;
}

bool SystemInfo::IsQELFacBoot() {
    char line[1024];
    if (!ReadCmdLine(line)) return false;
    return FindOutFacATSettingStringInCmdLine(kFacBoot, line) != nullptr;
}
