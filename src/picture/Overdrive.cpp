// The overdrive step: 2D and 3D overdrive tables from the binary file that
// the model INI names.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

const char kLoadOverDriverBinInfo[] = "VAPI_BOOL SystemInfo::LoadOverDriverBinInfo()";
constexpr int kLineAlloc = 2330;

// File header: fields at 0..9 the reader does not use, 22 bytes skipped,
// then the counts and the layout flags, then one byte skipped.
constexpr size_t kHeaderBytes = 36;
constexpr size_t kCount2DAt = 32;
constexpr size_t kCount3DAt = 33;
constexpr size_t kFlagsAt = 34;
constexpr U8 kThreeChannels = 0x01;
constexpr U8 kNoSecondTables = 0xFE;

std::unique_ptr<OD_TABLE_t[]> NewBlock(unsigned count) {
    std::unique_ptr<OD_TABLE_t[]> block(new (std::nothrow) OD_TABLE_t[count]());
    if (!block) FatalError(kLoadOverDriverBinInfo, kLineAlloc);
    return block;
}

// The rest of a channel stays zero when the file ends early.
void ReadUnchecked(std::FILE* f, void* to, size_t bytes) {
    const size_t got = std::fread(to, 1, bytes, f);
    static_cast<void>(got);
}

// Reads the entries of one group (2D or 3D) into its main and second blocks.
// Only a short first channel skips to the next entry.
void ReadEntries(std::FILE* f, unsigned count, U8 flags, OD_TABLE_t* main, OD_TABLE_t* second) {
    const bool threeChannels = (flags & kThreeChannels) != 0;
    for (unsigned i = 0; i < count; ++i) {
        OD_TABLE_t& m = main[i];
        if (std::fread(m.u8Channel1, 1, kOdChannelBytes, f) != kOdChannelBytes) continue;
        if (threeChannels) {
            ReadUnchecked(f, m.u8Channel2, kOdChannelBytes);
            ReadUnchecked(f, m.u8Channel3, kOdChannelBytes);
        } else {
            std::memcpy(m.u8Channel2, m.u8Channel1, kOdChannelBytes);
            std::memcpy(m.u8Channel3, m.u8Channel1, kOdChannelBytes);
        }
        if ((flags & kNoSecondTables) != 0) continue;

        OD_TABLE_t& s = second[i];
        if (std::fread(s.u8Channel1, 1, kOdSecondChannelBytes, f) != kOdSecondChannelBytes)
            continue;
        if (threeChannels) {
            ReadUnchecked(f, s.u8Channel2, kOdSecondChannelBytes);
            ReadUnchecked(f, s.u8Channel3, kOdSecondChannelBytes);
        } else {
            std::memcpy(s.u8Channel2, s.u8Channel1, kOdSecondChannelBytes);
            std::memcpy(s.u8Channel3, s.u8Channel1, kOdSecondChannelBytes);
        }
    }
}

}  // namespace

VAPI_BOOL SystemInfo::LoadOverDriverBinInfo() {
    const char* path = ini::GetString(m_pModelIni, "OD_BIN:OD_FILE", nullptr);
    std::printf("pOverDriverBinIniName = %s", path != nullptr ? path : "(null)");
    if (path == nullptr || path[0] == '\0') {
        std::puts("Can't open OverDriver bin file!");
        return 0;
    }
    std::FILE* f = std::fopen(BoardPath(path).c_str(), "rb");
    if (f == nullptr) {
        std::puts("OverDriver Bin file open error");
        return 1;
    }

    // A header cut short reads as zero counts rather than as stray bytes.
    U8 header[kHeaderBytes] = {};
    ReadUnchecked(f, header, sizeof header);
    const U8 count2D = header[kCount2DAt];
    const U8 count3D = header[kCount3DAt];
    const U8 flags = header[kFlagsAt];

    // Kept by the object: a later load replaces them, the destructor frees them.
    m_pOd2DMain = NewBlock(count2D);
    m_pOd2DSecond = NewBlock(count2D);
    m_pOd3DMain = NewBlock(count3D);
    m_pOd3DSecond = NewBlock(count3D);
    ReadEntries(f, count2D, flags, m_pOd2DMain.get(), m_pOd2DSecond.get());
    ReadEntries(f, count3D, flags, m_pOd3DMain.get(), m_pOd3DSecond.get());
    std::fclose(f);

    OD_TABLE_t* block = m_pOd2DMain.get();
    vapi_syscfg_fetch::Set2DOverDriverTableCfg(&block, count2D, 0);
    block = m_pOd2DSecond.get();
    vapi_syscfg_fetch::Set2DSecondOverDriverTableCfg(&block, count2D, 0);
    block = m_pOd3DMain.get();
    vapi_syscfg_fetch::Set3DOverDriverTableCfg(&block, count3D, 0);
    block = m_pOd3DSecond.get();
    vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg(&block, count3D, 0);
    return 1;
}
