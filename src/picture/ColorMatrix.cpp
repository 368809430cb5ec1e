// The colour-matrix step: conversion and per-source correction matrices
// from the colour-matrix INI.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "BraceList.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "picture/HexTokens.h"
#include "sdk/vapi_pql.h"

namespace {

// Fills one VAPI_COLOR_MATRIX record from the colour-matrix INI and hands it to the SDK in a
// single call. SetColorMatrix walks kMatrices, has ParserColorCorrectionMatrix turn each text into
// shorts in a shared scratch array, and copies them to the member's offset. An absent optional
// matrix takes the default correction matrix already in the record, so the table's order matters.
// AddColorMatrixKeys builds the key reference from the same table.
const char kSetColorMatrix[] = "VAPI_BOOL SystemInfo::SetColorMatrix()";
const char kParserColorCorrectionMatrix[] =
    "VAPI_BOOL SystemInfo::ParserColorCorrectionMatrix(short int*, const char*, unsigned char)";
// Fixed numbers reported with a fatal error, not positions in this source; the key reference
// prints some of them too, so both follow a change made here.
constexpr int kLineNoText = 2190;
constexpr int kLineTooManyValues = 2198;
constexpr int kLineBadValue = 2210;
constexpr int kLineNoColorMatrixIni = 2232;

const char kFormatError[] = "WRONG ColorCorrectionMatrix TABLE FORMAT FROM INI FILE\n";
// No matrix in kMatrices may have more entries than this: the parser writes up to that many values
// into the scratch array, and the copy reads that many back.
constexpr size_t kScratchEntries = 32;

// The offset is in bytes from the start of the record, while entries counts S16 values, so copies
// multiply entries by the value size.
struct Matrix {
    const char* key;
    size_t offset;
    size_t entries;
    int missingLine;  // a required matrix's fatal line; 0: a missing key copies the default
};

// The member's name doubles as the key's second half: tSDTVYuv2rgb under ColorSpace is read from
// "ColorSpace:tSDTVYuv2rgb". Renaming a member therefore changes the INI key looked up.
#define MATRIX(section, member, missingLine)                             \
    Matrix {                                                             \
        section ":" #member, offsetof(VAPI_COLOR_MATRIX, member),        \
            sizeof(VAPI_COLOR_MATRIX::member) / sizeof(S16), missingLine \
    }

// In record order; the default correction matrix comes before every copy of it.
const Matrix kMatrices[] = {
    MATRIX("ColorSpace", tSDTVYuv2rgb, 2241),
    MATRIX("ColorSpace", tHDTVYuv2rgb, 2247),
    MATRIX("ColorCorrection", tDefaultColorCorrectionMatrix, 2253),
    MATRIX("ColorCorrection", tHDTVColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tSDTVColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tATVColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tSDYPbPrColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tHDYPbPrColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tHDHdmiColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tSDHdmiColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tAVColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tSVColorCorrectionMatrix, 0),
    MATRIX("ColorCorrection", tVgaColorCorrectionMatrix, 0),
};
#undef MATRIX

}  // namespace

// The array must have room for limit values. Only as many as the text lists are written; later
// elements keep what they held.
VAPI_BOOL SystemInfo::ParserColorCorrectionMatrix(short* array, const char* text,
                                                  unsigned char limit) {
    if (text == nullptr) systeminfo::FatalError(kParserColorCorrectionMatrix, kLineNoText);
    // limit is an unsigned char, so it can never exceed these 255 slots.
    std::string_view tokens[UCHAR_MAX];
    const size_t count = ini::SplitList(text, tokens, limit);
    // Checked before the loop, which would otherwise run past the tokens and the caller's array.
    if (count > limit) {
        std::puts(kFormatError);
        systeminfo::FatalError(kParserColorCorrectionMatrix, kLineTooManyValues);
    }
    for (size_t i = 0; i < count; ++i) {
        U32 raw = 0;
        const bool found = picture::ScanHex(tokens[i], &raw);
        // Negative entries are written with a sign (-1f); FFE1 is out of range.
        const S32 value = static_cast<S32>(raw);
        // "-1f" scans to 0xFFFFFFE1, which is -31 and fits; "FFE1" scans to 65505 and is refused.
        if (!found || value < -32768 || value > 32767) {
            std::puts(kFormatError);
            systeminfo::FatalError(kParserColorCorrectionMatrix, kLineBadValue);
        }
        array[i] = static_cast<short>(value);
    }
    return 1;
}

VAPI_BOOL SystemInfo::SetColorMatrix() {
    if (m_pColorMatrixIni == nullptr)
        systeminfo::FatalError(kSetColorMatrix, kLineNoColorMatrixIni);

    // One scratch array for every matrix, cleared once: a text with fewer
    // values than its matrix leaves the rest as the previous matrix had it.
    short scratch[kScratchEntries] = {};
    VAPI_COLOR_MATRIX record;
    std::memset(&record, 0, sizeof record);
    char* const base = reinterpret_cast<char*>(&record);
    for (const Matrix& m : kMatrices) {
        const char* text = ini::GetString(m_pColorMatrixIni, m.key, nullptr);
        if (text != nullptr) {
            // If the scratch array holds 5, 6, 7 and the text is "{1, 2}", the member starts 1, 2,
            // 7, because all its entries are copied, not just those parsed.
            ParserColorCorrectionMatrix(scratch, text, static_cast<unsigned char>(m.entries));
            std::memcpy(base + m.offset, scratch, m.entries * sizeof(S16));
        } else if (m.missingLine != 0) {
            systeminfo::FatalError(kSetColorMatrix, m.missingLine);
        } else {
            ini::NoteFallback("the default correction matrix");
            // The length is the default matrix's, so every optional matrix must be at least that
            // large. The scratch array is left alone: a short text after this one is filled up
            // from the last matrix parsed, not from this copy.
            std::memcpy(base + m.offset, record.tDefaultColorCorrectionMatrix,
                        sizeof record.tDefaultColorCorrectionMatrix);
        }
    }
    vapi_pql::SetColorMatrix(&record);
    return 1;
}

void keyref::AddColorMatrixKeys(std::vector<Entry>* out) {
    for (const Matrix& m : kMatrices) {
        // Relies on the colon that MATRIX puts in every key.
        const char* member = std::strchr(m.key, ':') + 1;
        Entry e = Text(Role::kColorMatrix, m.key, Form::kList);
        e.Items(static_cast<unsigned>(m.entries), 16)
            .Width(sizeof(S16), true)
            .Sdk("vapi_pql::SetColorMatrix", std::string("VAPI_COLOR_MATRIX.") + member)
            .Note(
                "hexadecimal items from -8000 to 7FFF, a sign for negative ones (-1f); another "
                "is fatal at " +
                std::to_string(kLineBadValue) + ", too many at " +
                std::to_string(kLineTooManyValues) +
                "; items not given keep the previous matrix's values");
        // The same test as in SetColorMatrix: a nonzero line marks a required matrix.
        if (m.missingLine != 0)
            e.Fatal(m.missingLine);
        else
            e.Missing("a copy of the default correction matrix");
        out->push_back(e);
    }
}
