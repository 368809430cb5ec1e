// Result of the module parameter getters of SystemInfo.
#pragma once

typedef enum {
    E_MODULE_PARAMETER_FOUND = 0,      // in the module INI
    E_MODULE_PARAMETER_DEFAULT = 1,    // not in the module INI, in the default module INI
    E_MODULE_PARAMETER_NOT_FOUND = 2,  // in neither, or no key given
    E_MODULE_PARAMETER_LOADING = 3,    // another call is loading the files; ask again later
} EN_MODULE_PARAMETER_STATUS;
