// The overdrive step's blocks, for the tests that check they outlive a
// second load and the object, and for the fuzz targets, which run the step
// without end in one process.
#pragma once

#include <vector>

#include "sdk/PictureTypes.h"

namespace picture {

// Every block handed to the SDK so far, in order (four per load: 2D main,
// 2D second, 3D main, 3D second).
std::vector<const OD_TABLE_t*> OverdriveBlocksHandedOver();

// Frees every block handed over so far. Only for a caller that knows
// nothing holds them any more (the SDK substitute reset): the set's SDK may
// keep the pointers for good.
void ReleaseOverdriveBlocks();

}  // namespace picture
