#pragma once

#include "sdk/VapiTypes.h"

class vapi_system {
public:
    // Announces one compile-time feature; the SDK answers 1 when it accepts it.
    static int SetCompileFlag(int flag);
};
