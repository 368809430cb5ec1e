#pragma once

#include "sdk/VapiTypes.h"

class VelSystem {
public:
    // --- board: infrared ---
};
