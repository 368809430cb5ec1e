#pragma once

#include "sdk/PictureTypes.h"
#include "sdk/VapiTypes.h"

// Picture-quality layer. Records passed by pointer are copied during the call.
class vapi_pql {
public:
    // --- picture: DLC, colour matrix, customer PQ folder ---
    static VAPI_U32 GetDLCVersionInfo();
    // records: count pointers to separate records.
    static int SetDLCInfo(VAPI_XC_DLC_init** records, unsigned char count);
    static int SetColorMatrix(VAPI_COLOR_MATRIX* matrix);
    static int SetPQCustomerBinFileFolderPath(unsigned char* path);
};
