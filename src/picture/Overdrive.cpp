// The overdrive step: 2D and 3D overdrive tables from the binary file that
// the model INI names.
#include "picture/Overdrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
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

// A main table fills a whole channel of the SDK's record; a second table
// only its first 272 bytes (the file's layout), the rest stays zero.
constexpr size_t kOdChannelBytes = sizeof(OD_TABLE_t::u8Channel1);
constexpr size_t kOdSecondChannelBytes = 272;
static_assert(kOdSecondChannelBytes <= kOdChannelBytes, "a second table fits a channel");
// The most the reader takes from a file: the header, then two groups of up
// to 255 entries of three main and three second channels.
constexpr size_t kMostRead = kHeaderBytes + 2 * 255 * 3 * (kOdChannelBytes + kOdSecondChannelBytes);

// Every block handed to the SDK, which may keep the pointer: never released,
// and listed here so that they stay reachable (no leak reported).
std::vector<const OD_TABLE_t*>& HandedOver() {
    static std::vector<const OD_TABLE_t*>* blocks = new std::vector<const OD_TABLE_t*>();
    return *blocks;
}

OD_TABLE_t* NewBlock(unsigned count) {
    OD_TABLE_t* block = new (std::nothrow) OD_TABLE_t[count]();
    if (block == nullptr) systeminfo::FatalError(kLoadOverDriverBinInfo, kLineAlloc);
    HandedOver().push_back(block);
    return block;
}

// The file's bytes, taken in order as a stream reads them.
struct Stream {
    const std::string& bytes;
    size_t at = 0;
    // Up to n bytes into to; how many there were.
    size_t Read(void* to, size_t n) {
        const size_t got = std::min(n, bytes.size() - at);
        std::memcpy(to, bytes.data() + at, got);
        at += got;
        return got;
    }
};

// The rest of a channel stays zero when the file ends early.
void ReadUnchecked(Stream& f, void* to, size_t bytes) { f.Read(to, bytes); }

// Reads the entries of one group (2D or 3D) into its main and second blocks.
// Only a short first channel skips to the next entry.
void ReadEntries(Stream& f, unsigned count, U8 flags, OD_TABLE_t* main, OD_TABLE_t* second) {
    const bool threeChannels = (flags & kThreeChannels) != 0;
    for (unsigned i = 0; i < count; ++i) {
        OD_TABLE_t& m = main[i];
        if (f.Read(m.u8Channel1, kOdChannelBytes) != kOdChannelBytes) continue;
        if (threeChannels) {
            ReadUnchecked(f, m.u8Channel2, kOdChannelBytes);
            ReadUnchecked(f, m.u8Channel3, kOdChannelBytes);
        } else {
            std::memcpy(m.u8Channel2, m.u8Channel1, kOdChannelBytes);
            std::memcpy(m.u8Channel3, m.u8Channel1, kOdChannelBytes);
        }
        if ((flags & kNoSecondTables) != 0) continue;

        OD_TABLE_t& s = second[i];
        if (f.Read(s.u8Channel1, kOdSecondChannelBytes) != kOdSecondChannelBytes) continue;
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
    std::string bytes;
    if (!files::ReadBoardRegularFile(path, kMostRead, &bytes)) {
        std::puts("OverDriver Bin file open error");
        return 1;
    }
    Stream f{bytes};

    // A header cut short reads as zero counts rather than as stray bytes.
    U8 header[kHeaderBytes] = {};
    ReadUnchecked(f, header, sizeof header);
    const U8 count2D = header[kCount2DAt];
    const U8 count3D = header[kCount3DAt];
    const U8 flags = header[kFlagsAt];

    // Handed to the SDK and never released: it may keep the pointers.
    OD_TABLE_t* main2D = NewBlock(count2D);
    OD_TABLE_t* second2D = NewBlock(count2D);
    OD_TABLE_t* main3D = NewBlock(count3D);
    OD_TABLE_t* second3D = NewBlock(count3D);
    ReadEntries(f, count2D, flags, main2D, second2D);
    ReadEntries(f, count3D, flags, main3D, second3D);

    vapi_syscfg_fetch::Set2DOverDriverTableCfg(&main2D, count2D, 0);
    vapi_syscfg_fetch::Set2DSecondOverDriverTableCfg(&second2D, count2D, 0);
    vapi_syscfg_fetch::Set3DOverDriverTableCfg(&main3D, count3D, 0);
    vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg(&second3D, count3D, 0);
    return 1;
}

std::vector<const OD_TABLE_t*> picture::OverdriveBlocksHandedOver() { return HandedOver(); }

void picture::ReleaseOverdriveBlocks() {
    for (const OD_TABLE_t* block : HandedOver()) delete[] block;
    HandedOver().clear();
}

void keyref::AddOverdriveKeys(std::vector<Entry>* out) {
    out->push_back(Text(Role::kModel, "OD_BIN:OD_FILE", Form::kPath)
                       .Sdk("vapi_syscfg_fetch::Set2DOverDriverTableCfg and the three others",
                            "the overdrive tables, read from the binary file")
                       .When("OD_BIN:bOdBinFlags is not 0")
                       .Missing("no overdrive table is set"));
}
