// Brace-list tokens of the picture INI files, read as hexadecimal numbers.
#pragma once

#include <string>
#include <vector>

#include "sdk/VapiTypes.h"

namespace picture {

// Reads a token as the %x conversion of scanf does: leading blanks, an
// optional sign, an optional 0x or 0X prefix, then hexadecimal digits up to
// the first other character; a minus sign negates modulo 2^32. False when no
// digit is found, and, unlike scanf (whose result is then undefined), when
// the digits need more than 32 bits.
bool ScanHex(const std::string& token, U32* value);

// The tokens of SystemInfo::ParserStringToArray, deleted with the list.
class Tokens {
public:
    Tokens() = default;
    ~Tokens() {
        for (std::string* t : list) delete t;
    }
    Tokens(const Tokens&) = delete;
    Tokens& operator=(const Tokens&) = delete;

    std::vector<std::string*> list;
};

}  // namespace picture
