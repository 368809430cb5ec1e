// vapi_pql: DLC curves, colour matrices, customer PQ folder.
#include "describe/PictureRecords.h"
#include "sdk/vapi_pql.h"
#include "sdkstub/Recorder.h"

using sdkstub::Recorder;

// The answer comes from the settings, so a test picks the version by setting dlcVersion before the
// call.
VAPI_U32 vapi_pql::GetDLCVersionInfo() {
    Recorder rec("vapi_pql::GetDLCVersionInfo");
    return rec.Returns(static_cast<VAPI_U32>(sdkstub::Config().dlcVersion));
}

// records is an array of pointers, not a contiguous table, so RecordPointedRecords has to follow
// each pointer; count must not exceed the pointers present.
int vapi_pql::SetDLCInfo(VAPI_XC_DLC_init** records, unsigned char count) {
    Recorder rec("vapi_pql::SetDLCInfo");
    RecordPointedRecords(rec, records, count);
    rec.Int(count);
    return rec.Returns(1);
}

int vapi_pql::SetColorMatrix(VAPI_COLOR_MATRIX* matrix) {
    return Recorder("vapi_pql::SetColorMatrix").Record(matrix).Returns(1);
}

// Text takes a const char*, so the unsigned path is only reinterpreted, not converted.
int vapi_pql::SetPQCustomerBinFileFolderPath(unsigned char* path) {
    return Recorder("vapi_pql::SetPQCustomerBinFileFolderPath")
        .Text(reinterpret_cast<const char*>(path))
        .Returns(1);
}
