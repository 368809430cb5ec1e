/*
 * Words usage errors and reads the numbers given on command lines.
 */
#include "cli/Command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tool {

int UsageError(const Command& cmd, const std::string& reason) {
    std::fprintf(stderr, "systeminfo %s: %s\nusage: systeminfo %s\n", cmd.name, reason.c_str(),
                 cmd.usage);
    return kFatalOrUsage;
}

bool ParseNumber(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    // Overflow, trailing text ("12x") and values out of range all fail and leave *out alone. Base
    // 0 also reads a leading 0 as octal: "010" is 8.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

}  // namespace tool
