// Board tables the library exports to other components of the set.
#pragma once

#include "sdk/VapiTypes.h"
