// SystemInfo::ParserGammaTable on any text, for each channel. Input: one
// byte choosing the channel, then the text.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "SystemInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const unsigned char kChannels[] = {'r', 'g', 'b', 'x'};
    const unsigned char channel = kChannels[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    GAMMA_TABLE_t table;
    std::memset(&table, 0, sizeof table);
    try {
        SystemInfo::GetInstance()->ParserGammaTable(&table, text.c_str(), channel);
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
