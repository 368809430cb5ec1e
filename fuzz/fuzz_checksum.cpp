// The checksum trailer functions on any file. After a refresh succeeds the
// file must pass the check, and the refresh must keep every byte before the
// trailer (and the line break it may put before it). The fast sum must be
// the byte-by-byte rule from any start value, in one piece or two.
#include <string>

#include "FuzzSupport.h"
#include "SystemInfo.h"
#include "Trailer.h"

namespace {

uint16_t ByteRule(unsigned v, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        v += p[i];
        if (v >= 0xFFFF) v = 0;
    }
    return static_cast<uint16_t>(v);
}

// The start value and the cut come from the input's first four bytes.
void CheckSumMatchesRule(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const uint16_t start = static_cast<uint16_t>(data[0] | data[1] << 8);
    const size_t cut = static_cast<size_t>(data[2] | data[3] << 8) % (size + 1);
    const uint16_t whole = trailer::AddToSum(start, data, size);
    FUZZ_CHECK(whole == ByteRule(start, data, size));
    FUZZ_CHECK(trailer::AddToSum(trailer::AddToSum(start, data, cut), data + cut, size - cut) ==
               whole);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SystemInfo* si = SystemInfo::GetInstance();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char kPath[] = "/config/any.ini";
    CheckSumMatchesRule(data, size);
    try {
        si->CheckPattern(data, size);
        si->CalculateSimpleCS(data, static_cast<long>(size));
        fuzz::WriteFile(kPath, bytes);
        si->iniparser_CheckCS(kPath);
        if (si->iniparser_UpdateCS(kPath) == 1) {
            const std::string after = fuzz::ReadFile(kPath);
            FUZZ_CHECK(si->iniparser_CheckCS(kPath) == 1);
            // Either only the last four bytes changed, or a trailer was
            // appended: on a line of its own, after a line break where the
            // last line lacked one.
            const size_t added = bytes.back() == '\n' ? 12 : 13;
            FUZZ_CHECK(after.size() == size || after.size() == size + added);
            FUZZ_CHECK(after.compare(0, size - 4, bytes, 0, size - 4) == 0);
            if (after.size() == size + 13) FUZZ_CHECK(after[size] == '\n');
        } else {
            FUZZ_CHECK(fuzz::ReadFile(kPath) == bytes);
        }
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
