/*
 * Declares the picture describers and a template that gathers records scattered behind pointers
 * into one contiguous copy, which the recorder stores as a single array argument.
 */
#pragma once

#include <vector>

#include "sdk/PictureTypes.h"
#include "sdkstub/Recorder.h"

void Describe(const VAPI_PanelType& r, sdkstub::Value& v);
void Describe(const PanelBacklightPWMInfo& r, sdkstub::Value& v);
void Describe(const GAMMA_TABLE_t& r, sdkstub::Value& v);
void Describe(const VAPI_XC_DLC_init& r, sdkstub::Value& v);
void Describe(const VAPI_COLOR_MATRIX& r, sdkstub::Value& v);
void Describe(const VAPI_AUTO_NR_INIT_PARAM& r, sdkstub::Value& v);
void Describe(const OD_TABLE_t& r, sdkstub::Value& v);

// Logs an array of pointers to separate records as one array of copies.
template <class T>
void RecordPointedRecords(sdkstub::Recorder& rec, T* const* records, size_t count) {
    if (records == nullptr) {
        // The cast gives Array its element type; a null pointer there logs a null argument.
        rec.Array(static_cast<const T*>(nullptr), 0);
        return;
    }
    std::vector<T> copies(count);
    sdkstub::Value list;
    const bool describe = sdkstub::Config().describeRecords;
    const size_t at = describe ? list.Open(nullptr, sdkstub::Item::kList) : 0;
    for (size_t i = 0; i < count; ++i) {
        // Each of the first count pointers is dereferenced, so none may be null.
        copies[i] = *records[i];
        if (describe) sdkstub::Put(list, nullptr, copies[i]);
    }
    if (describe) list.Close(at);
    static const T kNone{};  // a non-null address for an empty array
    // Raw takes null data for a null argument, and an empty vector's data() may be null.
    rec.Raw(sdkstub::Arg::kArray, sdkstub::TypeName<T>(), count ? copies.data() : &kNone,
            sizeof(T) * count, count, std::move(list));
}
