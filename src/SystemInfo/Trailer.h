// The checksum trailer of the INI files: the 12 bytes "#@CRC=0x" + four
// upper-case hex digits at the very end of the file, over all bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trailer {

constexpr size_t kSize = 12;
constexpr char kMarker[] = "#@CRC=0x";  // 8 bytes

// The sum after the n bytes at data by the checksum rule below, starting
// from value: exactly the byte-by-byte rule, faster (TrailerSum.cpp).
uint16_t AddToSum(uint16_t value, const unsigned char* data, size_t n);

// Running sum of the checksum rule: bytes are added and the sum drops to 0
// whenever it reaches 0xFFFF (not a modulo).
class Sum {
public:
    void Add(const unsigned char* data, size_t n) { value_ = AddToSum(value_, data, n); }
    uint16_t Value() const { return value_; }

private:
    uint16_t value_ = 0;
};

uint16_t Checksum(const void* data, size_t n);

// "#@C" at one of the positions 0 to 4 of the last bytes of a file (never
// looking beyond n).
bool HasMarker(const unsigned char* tail, size_t n);

// "#@CRC=0x" and the four digits of sum.
std::string Text(uint16_t sum);

// The bytes a refresh writes: digits replaced when bytes end in a trailer,
// a trailer appended otherwise (after a line break where the last line
// lacks one; the sum covers it). Files of 12 bytes or less have none.
bool Refreshed(const std::string& bytes, std::string* out);

// Whether bytes, as a whole file, pass the check (iniparser_CheckCS).
bool Passes(const std::string& bytes);

}  // namespace trailer
