#pragma once

#include "sdk/VapiTypes.h"

// SPI-flash storage of factory data.
class Ivapi_storage_factory_config {
public:
    // The storage object, or null when the board has none.
    static Ivapi_storage_factory_config* GetInstance();
    // Reads size bytes at a flash address; non-zero when the bytes were read.
    int ReadSpiFlash(U32 address, U32 size, U8* buffer);

private:
    Ivapi_storage_factory_config() = default;
};
