// Brace-list tokens of the picture INI files, read as hexadecimal numbers.
#pragma once

#include <string_view>

#include "sdk/VapiTypes.h"

namespace picture {

// Reads a token as the %x conversion of scanf does: leading blanks, an
// optional sign, an optional 0x or 0X prefix, then hexadecimal digits up to
// the first other character; a minus sign negates modulo 2^32. False when no
// digit is found, and, unlike scanf (whose result is then undefined), when
// the digits need more than 32 bits.
bool ScanHex(std::string_view token, U32* value);

// Reads an item of a hexadecimal set (the keypad lists): leading blanks, an
// optional 0x or 0X prefix, then hexadecimal digits up to the first other
// character; the low 8 bits of the whole value. No sign is taken, so "-1"
// has no digits and reads 0, and the result never depends on the width of
// long: "1000000F0" is 0xF0 everywhere.
U8 HexSetItem(const char* item);

}  // namespace picture
