// Scalar types of the vendor SDK interface.
#pragma once

#include <stdint.h>

typedef unsigned char VAPI_BOOL;
typedef uint8_t VAPI_U8;
typedef uint16_t VAPI_U16;
typedef uint32_t VAPI_U32;
typedef int16_t VAPI_S16;
typedef int32_t VAPI_S32;

typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef int8_t S8;
typedef int16_t S16;
typedef int32_t S32;

#ifndef VAPI_TRUE
#define VAPI_TRUE 1
#define VAPI_FALSE 0
#endif

// Records the SDK reads byte by byte are packed; GCC and clang spelling.
#define VAPI_PACKED __attribute__((packed))
