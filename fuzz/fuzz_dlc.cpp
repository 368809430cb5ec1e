// SystemInfo::ParserDCLCurve on any text, for each curve. Input: one byte
// choosing the curve, then the text.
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
    static const E_VAPI_DLC_PURE_INIT_CURVE kCurves[] = {
        E_VAPI_DLC_PURE_INIT_CURVE_LUMA, E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_A,
        E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_B, E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT};
    // The remainder keeps any byte inside the table: 6 picks index 2, LUMA2_B.
    const E_VAPI_DLC_PURE_INIT_CURVE kind = kCurves[data[0] % 4];
    // The copy supplies the terminating NUL that the raw input lacks; the parser's C string ends
    // at the first NUL in the input.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    VAPI_XC_DLC_init record;
    // Cleared for each input, so no result depends on an earlier one.
    std::memset(&record, 0, sizeof record);
    try {
        SystemInfo::GetInstance()->ParserDCLCurve(&record, text.c_str(), kind);
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
