#pragma once

#include "sdk/VapiTypes.h"

class VelSystem {
public:
    // --- board: infrared ---
    // Header (customer) codes of the factory remote (1) and the user's remote (2).
    static int VelmoraIRSetHeaderCode(unsigned char ir1Code0, unsigned char ir1Code1,
                                      unsigned char ir2Code0, unsigned char ir2Code1);
};
