#pragma once

#include <vector>

#include "sdk/PictureTypes.h"
#include "sdkstub/Recorder.h"

sdkstub::Json Describe(const VAPI_PanelType& r);
sdkstub::Json Describe(const PanelBacklightPWMInfo& r);
sdkstub::Json Describe(const GAMMA_TABLE_t& r);
sdkstub::Json Describe(const VAPI_XC_DLC_init& r);
sdkstub::Json Describe(const VAPI_COLOR_MATRIX& r);
sdkstub::Json Describe(const VAPI_AUTO_NR_INIT_PARAM& r);
sdkstub::Json Describe(const OD_TABLE_t& r);

// Logs an array of pointers to separate records as one array of copies.
template <class T>
void RecordPointedRecords(sdkstub::Recorder& rec, T* const* records, size_t count) {
    if (records == nullptr) {
        rec.Array(static_cast<const T*>(nullptr), 0);
        return;
    }
    std::vector<T> copies(count);
    sdkstub::Json list = sdkstub::Json::array();
    for (size_t i = 0; i < count; ++i) {
        copies[i] = *records[i];
        if (sdkstub::Config().describeRecords) list.push_back(Describe(copies[i]));
    }
    static const T kNone{};  // a non-null address for an empty array
    rec.Raw(sdkstub::Arg::kArray, sdkstub::TypeName<T>(), count ? copies.data() : &kNone,
            sizeof(T) * count, count, std::move(list));
}
