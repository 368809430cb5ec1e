// The dynamic luminance control step: up to ten sets of curves and tuning
// values from the DLC INI.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "BraceList.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "picture/HexTokens.h"
#include "sdk/vapi_pql.h"

namespace {

// Builds up to ten VAPI_XC_DLC_init records from the DLC INI and passes them to the SDK in one
// call. SetDLCInfo walks the sets from 0 upward; for each, ParserDCLCurve turns four brace lists
// into curve bytes and ReadTuning fills the single values by way of kTuning. The records belong to
// SetDLCInfo and last until it returns, after the SDK call. AddDlcKeys describes the same keys for
// the key reference and loops over the same kTuning, so a row added to that table is both read and
// documented.
const char kSetDLCInfo[] = "VAPI_BOOL SystemInfo::SetDLCInfo()";
const char kParserDCLCurve[] =
    "VAPI_BOOL SystemInfo::ParserDCLCurve(VAPI_XC_DLC_init*, const char*, "
    "E_VAPI_DLC_PURE_INIT_CURVE)";
// These numbers go to FatalError with the function's signature. AddDlcKeys also prints three of
// them in the reference texts, so a changed number shows there too.
constexpr int kLineNoText = 2010;
constexpr int kLineTooManyValues = 2018;
constexpr int kLineBadValue = 2031;
constexpr int kLineNoDlcIni = 2062;
constexpr int kLineAlloc = 2075;

// Sizes the arrays in SetDLCInfo and bounds the set number, so the last section read is DLC_9.
constexpr int kMaxSets = 10;
const char kFormatError[] = "WRONG DCL TABLE FORMAT FROM INI FILE\n";

// One tuning value, key "DLC_<n>:g_DlcParameters.<name>".
struct Tuning {
    const char* name;
    // Byte position in the record. ReadTuning writes through it, so a new row needs no code of its
    // own.
    size_t offset;
    // ReadTuning stores one byte for 1 and two bytes for anything else, so a member wider than U16
    // would need a new branch there.
    size_t width;
    int def;
};

// The member's name gives the key text, the offset and the width at once, so key and field cannot
// drift apart. offsetof and sizeof do not apply to a bit-field, which keeps the three flags out of
// the table.
#define DLC_VALUE(member, def) \
    Tuning { #member, offsetof(VAPI_XC_DLC_init, member), sizeof(VAPI_XC_DLC_init::member), def }

// In record order, except the three flag bits, which follow.
const Tuning kTuning[] = {
    DLC_VALUE(u8_L_L_U, 3),
    DLC_VALUE(u8_L_L_D, 0),
    DLC_VALUE(u8_L_H_U, 3),
    DLC_VALUE(u8_L_H_D, 3),
    DLC_VALUE(u8_S_L_U, 128),
    DLC_VALUE(u8_S_L_D, 128),
    DLC_VALUE(u8_S_H_U, 128),
    DLC_VALUE(u8_S_H_D, 128),
    DLC_VALUE(ucCGCCGain_offset, 0),
    DLC_VALUE(ucCGCChroma_GainLimitH, 0),
    DLC_VALUE(ucCGCChroma_GainLimitL, 1),
    DLC_VALUE(ucCGCYCslope, 0),
    DLC_VALUE(ucCGCYth, 8),
    DLC_VALUE(ucDlcPureImageMode, 2),
    DLC_VALUE(ucDlcLevelLimit, 0),
    DLC_VALUE(ucDlcAvgDelta, 15),
    DLC_VALUE(ucDlcAvgDeltaStill, 0),
    DLC_VALUE(ucDlcFastAlphaBlending, 31),
    DLC_VALUE(ucDlcYAvgThresholdH, 200),
    DLC_VALUE(ucDlcYAvgThresholdL, 5),
    DLC_VALUE(ucDlcBLEPoint, 48),
    DLC_VALUE(ucDlcWLEPoint, 48),
    DLC_VALUE(ucDlcYAvgThresholdM, 70),
    DLC_VALUE(ucDlcCurveMode, 2),
    DLC_VALUE(ucDlcCurveModeMixAlpha, 80),
    DLC_VALUE(ucDlcAlgorithmMode, 0),
    DLC_VALUE(ucDlcSepPointH, 188),
    DLC_VALUE(ucDlcSepPointL, 80),
    DLC_VALUE(uwDlcBleStartPointTH, 640),
    DLC_VALUE(uwDlcBleEndPointTH, 256),
    DLC_VALUE(ucDlcCurveDiff_L_TH, 56),
    DLC_VALUE(ucDlcCurveDiff_H_TH, 148),
    DLC_VALUE(uwDlcBLESlopPoint_1, 1028),
    DLC_VALUE(uwDlcBLESlopPoint_2, 1168),
    DLC_VALUE(uwDlcBLESlopPoint_3, 1260),
    DLC_VALUE(uwDlcBLESlopPoint_4, 1370),
    DLC_VALUE(uwDlcBLESlopPoint_5, 1440),
    DLC_VALUE(uwDlcDark_BLE_Slop_Min, 1200),
    DLC_VALUE(ucDlcCurveDiffCoringTH, 2),
    DLC_VALUE(ucDlcAlphaBlendingMin, 1),
    DLC_VALUE(ucDlcAlphaBlendingMax, 128),
    DLC_VALUE(ucDlcFlicker_alpha, 96),
    DLC_VALUE(ucDlcYAVG_L_TH, 56),
    DLC_VALUE(ucDlcYAVG_H_TH, 136),
    DLC_VALUE(ucDlcDiffBase_L, 4),
    DLC_VALUE(ucDlcDiffBase_M, 14),
    DLC_VALUE(ucDlcDiffBase_H, 20),
};
#undef DLC_VALUE
// The table has 47 rows; the 3 added are the flags that ReadTuning reads by name. A new row or
// flag must change this sum as well.
static_assert(sizeof kTuning / sizeof kTuning[0] + 3 == 50, "fifty tuning values");

// Key(3, "tLumaCurve") gives "DLC_3:tLumaCurve". The callers take c_str() of the temporary, which
// lasts until the end of the full expression and so through the lookup.
std::string Key(int set, const char* name) { return "DLC_" + std::to_string(set) + ":" + name; }

// The tuning keys of one set, "DLC_<n>:g_DlcParameters.<name>", made in one
// buffer: its start stays and each name replaces the last.
class TuningKey {
public:
    explicit TuningKey(int set) : key_(Key(set, "g_DlcParameters.")), start_(key_.size()) {}
    // Cuts the buffer back to the prefix and appends the name. The pointer holds only until the
    // next call, so two results cannot be used side by side.
    const char* Of(const char* name) {
        key_.resize(start_);
        key_ += name;
        return key_.c_str();
    }

private:
    // Must stay declared before start_: members are initialised in declaration order, and start_
    // takes this string's size.
    std::string key_;
    // Length of the prefix that every key shares: 22 for "DLC_3:g_DlcParameters.".
    size_t start_;
};

// Looks up each kTuning row and writes it at the row's offset, then sets the three flags one by
// one. A missing key takes the row's default, so the set need not list them all.
void ReadTuning(const dictionary* d, int set, VAPI_XC_DLC_init* r) {
    TuningKey key(set);
    auto Value = [&](const char* name, int def) { return ini::GetInt(d, key.Of(name), def); };
    for (const Tuning& t : kTuning) {
        const int v = Value(t.name, t.def);
        ini::NoteWidth(t.width);
        char* p = reinterpret_cast<char*>(r) + t.offset;
        // Narrowing keeps the low bits without a range check: for a one-byte member 300 is stored
        // as 44 and -1 as 255.
        if (t.width == 1) {
            *reinterpret_cast<U8*>(p) = static_cast<U8>(v);
        } else {
            // The value is cut to 16 bits before the copy, so the right two bytes are taken in
            // either byte order; copying from the int directly would depend on it.
            const U16 w = static_cast<U16>(v);
            std::memcpy(p, &w, sizeof w);
        }
    }
    // Only the lowest bit of each flag value counts.
    r->bCGCCGainCtrl = static_cast<U8>(Value("bCGCCGainCtrl", 0) & 1);
    // A value of 2 therefore stores 0, and 3 stores 1.
    r->bEnableBLE = static_cast<U8>(Value("bEnableBLE", 0) & 1);
    r->bEnableWLE = static_cast<U8>(Value("bEnableWLE", 0) & 1);
}

}  // namespace

// Splits the brace list, picks the destination by kind and stores one byte per item. Entries past
// the last item keep what they held, so the caller must pass a cleared record. A format fault ends
// in FatalError; the only return value is 1.
VAPI_BOOL SystemInfo::ParserDCLCurve(VAPI_XC_DLC_init* record, const char* text,
                                     E_VAPI_DLC_PURE_INIT_CURVE kind) {
    // A missing key arrives here as null. Nothing below tests the pointer again, so this relies on
    // FatalError not returning.
    if (text == nullptr) systeminfo::FatalError(kParserDCLCurve, kLineNoText);
    const size_t limit = kind == E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT ? 17 : 16;
    // Sized for the longest curve, 17 items. The views point into text, which must stay unchanged
    // until the loop below is done.
    std::string_view tokens[17];
    const size_t count = ini::SplitList(text, tokens, limit);
    // The count can exceed the limit. It has to be refused before the loop, which would otherwise
    // run past both tokens and the curve.
    if (count > limit) {
        std::puts(kFormatError);
        systeminfo::FatalError(kParserDCLCurve, kLineTooManyValues);
    }
    // Stays null for a kind outside the four cases; the items are then still checked but stored
    // nowhere.
    U8* curve = nullptr;
    switch (kind) {
        case E_VAPI_DLC_PURE_INIT_CURVE_LUMA:
            curve = record->tLumaCurve;
            break;
        case E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_A:
            curve = record->tLumaCurve2_a;
            break;
        case E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_B:
            curve = record->tLumaCurve2_b;
            break;
        case E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT:
            curve = record->tDlcHistogramLimitCurve;
            break;
    }
    for (size_t i = 0; i < count; ++i) {
        U32 value = 0;
        // "FF" gives 255 and passes, "100" gives 256 and is fatal. "-1" is fatal too, since
        // ScanHex negates it to 0xFFFFFFFF.
        if (!picture::ScanHex(tokens[i], &value) || value >= 0x100) {
            std::puts(kFormatError);
            systeminfo::FatalError(kParserDCLCurve, kLineBadValue);
        }
        if (curve != nullptr) curve[i] = static_cast<U8>(value);
    }
    return 1;
}

// Reads sets until one has no tLumaCurve, then hands over the records found. Once a set has that
// key, its other three curves are required, while its tuning values may be left out.
VAPI_BOOL SystemInfo::SetDLCInfo() {
    std::unique_ptr<VAPI_XC_DLC_init> owned[kMaxSets];
    // The plain pointer array that the SDK call takes, parallel to owned; slots from count on stay
    // null.
    VAPI_XC_DLC_init* records[kMaxSets] = {};
    if (m_pDlcIni == nullptr) systeminfo::FatalError(kSetDLCInfo, kLineNoDlcIni);

    // Every key of up to ten sets, in a file of those sets.
    const ini::ScopedIndex index(m_pDlcIni);
    int count = 0;
    for (int n = 0; n < kMaxSets; ++n) {
        // This key alone decides whether a set exists. With DLC_0, DLC_1 and DLC_3 in the file,
        // two sets are read and DLC_3 is never looked at.
        const char* luma = ini::GetString(m_pDlcIni, Key(n, "tLumaCurve").c_str(), nullptr);
        if (luma == nullptr) {
            ini::NoteListEnd();
            break;  // the sets end at the first gap
        }
        // Cleared, so the reserved runs, the spare flag bits and curve entries
        // the texts do not give reach the SDK as zero.
        owned[n].reset(new (std::nothrow) VAPI_XC_DLC_init());
        // The nothrow form yields null instead of throwing, so lack of memory ends in FatalError
        // like the other faults.
        if (!owned[n]) systeminfo::FatalError(kSetDLCInfo, kLineAlloc);
        VAPI_XC_DLC_init* r = records[n] = owned[n].get();
        ++count;
        ParserDCLCurve(r, luma, E_VAPI_DLC_PURE_INIT_CURVE_LUMA);
        ParserDCLCurve(r, ini::GetString(m_pDlcIni, Key(n, "tLumaCurve2_a").c_str(), nullptr),
                       E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_A);
        ParserDCLCurve(r, ini::GetString(m_pDlcIni, Key(n, "tLumaCurve2_b").c_str(), nullptr),
                       E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_B);
        ParserDCLCurve(
            r, ini::GetString(m_pDlcIni, Key(n, "tDlcHistogramLimitCurve").c_str(), nullptr),
            E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT);
        r->u32DLCVersionInfo = vapi_pql::GetDLCVersionInfo();
        ReadTuning(m_pDlcIni, n, r);
    }
    // Also called with a count of 0 when the first set is missing. The count is at most 10, so the
    // cast loses nothing.
    vapi_pql::SetDLCInfo(records, static_cast<unsigned char>(count));
    return 1;
}

// Adds one entry per key pattern, with <n> standing for the set number. Its limits and conditions
// are written out by hand to match the parsing above, so a change there must be repeated here.
void keyref::AddDlcKeys(std::vector<Entry>* out) {
    const char kCall[] = "vapi_pql::SetDLCInfo";
    const std::string format = "hexadecimal items below 0x100 (another is fatal at " +
                               std::to_string(kLineBadValue) + ", too many at " +
                               std::to_string(kLineTooManyValues) + "); items not given are 0";
    out->push_back(Text(Role::kDlc, "DLC_<n>:tLumaCurve", Form::kList)
                       .Items(16, 16)
                       .Sdk(kCall, "VAPI_XC_DLC_init.tLumaCurve")
                       .Missing("ends the sets: n counts from 0 to 9 up to the first gap")
                       .Note(format));
    struct Curve {
        const char* name;
        unsigned items;
    };
    // The item counts repeat the limits in ParserDCLCurve: 17 for the histogram curve, 16 for the
    // others.
    for (const Curve& c : {Curve{"tLumaCurve2_a", 16}, Curve{"tLumaCurve2_b", 16},
                           Curve{"tDlcHistogramLimitCurve", 17}})
        out->push_back(Text(Role::kDlc, std::string("DLC_<n>:") + c.name, Form::kList)
                           .Items(c.items, 16)
                           .Sdk(kCall, std::string("VAPI_XC_DLC_init.") + c.name)
                           .When("the set's tLumaCurve is given")
                           .Fatal(kLineNoText)
                           .Note(format));
    for (const Tuning& t : kTuning)
        out->push_back(Integer(Role::kDlc, std::string("DLC_<n>:g_DlcParameters.") + t.name, t.def)
                           .Width(static_cast<unsigned>(t.width), false)
                           .Sdk(kCall, std::string("VAPI_XC_DLC_init.") + t.name)
                           .When("the set's tLumaCurve is given"));
    // The names repeat the three lookups at the end of ReadTuning, which kTuning does not cover.
    for (const char* flag : {"bCGCCGainCtrl", "bEnableBLE", "bEnableWLE"})
        out->push_back(Integer(Role::kDlc, std::string("DLC_<n>:g_DlcParameters.") + flag, 0)
                           .Width(1, false)
                           .Stored(Store::kLowestBit)
                           .Sdk(kCall, std::string("VAPI_XC_DLC_init.") + flag + " (one bit)")
                           .When("the set's tLumaCurve is given"));
}
