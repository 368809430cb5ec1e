#pragma once

#include "sdk/VapiTypes.h"

// Picture-quality layer. Records passed by pointer are copied during the call.
class vapi_pql {
public:
    // --- picture: DLC, colour matrix, customer PQ folder ---
};
