// The overdrive step's blocks, for the tests that check they outlive a
// second load and the object.
#pragma once

#include <vector>

#include "sdk/PictureTypes.h"

namespace picture {

// Every block handed to the SDK so far, in order (four per load: 2D main,
// 2D second, 3D main, 3D second).
std::vector<const OD_TABLE_t*> OverdriveBlocksHandedOver();

}  // namespace picture
