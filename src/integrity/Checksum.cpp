// The checksum trailer: recognising, computing, checking and refreshing it.
#include <cstdio>
#include <cstring>
#include <memory>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "SystemInfo.h"
#include "Trailer.h"

namespace trailer {

uint16_t Checksum(const void* data, size_t n) {
    Sum sum;
    sum.Add(static_cast<const unsigned char*>(data), n);
    return sum.Value();
}

bool HasMarker(const unsigned char* tail, size_t n) {
    for (size_t pos = 0; pos <= 4 && pos + 3 <= n; ++pos) {
        if (tail[pos] == '#' && tail[pos + 1] == '@' && tail[pos + 2] == 'C') return true;
    }
    return false;
}

std::string Text(uint16_t sum) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(kMarker);
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(sum >> shift) & 0xF];
    return out;
}

bool Refreshed(const std::string& bytes, std::string* out) {
    if (bytes.size() <= kSize) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    bool present = HasMarker(data + bytes.size() - kSize, kSize);
    if (present) {
        // Only the digits change; the first eight bytes of the old trailer
        // stay as they were, even when the marker sat off position 0.
        std::string digits = Text(Checksum(data, bytes.size() - kSize)).substr(8);
        *out = bytes;
        out->replace(out->size() - 4, 4, digits);
    } else {
        *out = bytes + Text(Checksum(data, bytes.size()));
    }
    return true;
}

std::string KeepTrailer(const std::string& realPath, const std::string& newText) {
    std::FILE* f = std::fopen(realPath.c_str(), "rb");
    if (f == nullptr) return newText;
    unsigned char tail[kSize] = {};
    bool present = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > static_cast<long>(kSize) &&
                   std::fseek(f, -static_cast<long>(kSize), SEEK_END) == 0 &&
                   std::fread(tail, 1, kSize, f) == kSize && HasMarker(tail, kSize);
    std::fclose(f);
    if (!present) return newText;
    return newText + Text(Checksum(newText.data(), newText.size()));
}

}  // namespace trailer

namespace {

constexpr size_t kBlock = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

long FileSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

// The last 12 bytes in a zeroed buffer; the number read.
size_t ReadTail(std::FILE* f, long size, unsigned char (&tail)[trailer::kSize]) {
    std::memset(tail, 0, sizeof tail);
    if (std::fseek(f, size - static_cast<long>(trailer::kSize), SEEK_SET) != 0) return 0;
    return std::fread(tail, 1, sizeof tail, f);
}

// Digit value as the trailer's reader takes it: only 0-9 and A-F are
// themselves, so a lower-case digit makes the check fail.
unsigned DigitValue(unsigned char c) { return c < 'A' ? c - 0x30u : c - 0x37u; }

}  // namespace

VAPI_BOOL SystemInfo::CheckPattern(const U8* buffer, unsigned long length) {
    if (buffer == nullptr || length == 0) return 0;
    return trailer::HasMarker(buffer, length) ? 1 : 0;
}

U16 SystemInfo::CalculateSimpleCS(const U8* data, long length) {
    if (data == nullptr || length <= 0) return 0;
    return trailer::Checksum(data, static_cast<size_t>(length));
}

VAPI_BOOL SystemInfo::iniparser_CheckCS(const char* path) {
    if (path == nullptr) return 0;
    File f(std::fopen(BoardPath(path).c_str(), "rb"));
    if (!f) return 0;
    // Reads go straight into our buffers: a stdio buffer would only add a
    // copy and a system call for the 12-byte tail.
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    long size = FileSize(f.get());
    if (size < static_cast<long>(trailer::kSize) + 1) return 0;

    unsigned char tail[trailer::kSize];
    size_t got = ReadTail(f.get(), size, tail);
    if (CheckPattern(tail, got) != 1) return 0;
    unsigned stored = (DigitValue(tail[8]) * 4096 + DigitValue(tail[9]) * 256 +
                       DigitValue(tail[10]) * 16 + DigitValue(tail[11])) & 0xFFFF;

    // The sum covers all but the last 12 bytes, wherever the marker sat.
    std::rewind(f.get());
    trailer::Sum sum;
    size_t left = static_cast<size_t>(size) - trailer::kSize;
    std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    while (left > 0) {
        size_t n = std::fread(block.get(), 1, left < kBlock ? left : kBlock, f.get());
        if (n == 0) break;
        sum.Add(block.get(), n);
        left -= n;
    }
    return sum.Value() == stored ? 1 : 0;
}

VAPI_BOOL SystemInfo::iniparser_UpdateCS(const char* path) {
    if (path == nullptr) return 0;
    std::string real = BoardPath(path);
    std::string bytes;
    {
        File f(std::fopen(real.c_str(), "rb"));
        if (!f) return 0;
        long size = FileSize(f.get());
        if (size < static_cast<long>(trailer::kSize) + 1) return 0;
        std::rewind(f.get());
        bytes.resize(static_cast<size_t>(size));
        // A short read leaves the file as it was.
        if (std::fread(&bytes[0], 1, bytes.size(), f.get()) != bytes.size()) return 0;
    }
    std::string signedBytes;
    if (!trailer::Refreshed(bytes, &signedBytes)) return 0;
    // A power cut during the rewrite must leave the old file, never a torn one.
    return ReplaceFileAtomically(real, signedBytes) ? 1 : 0;
}
