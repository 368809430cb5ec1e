// The checksum trailer: recognising, computing, checking and refreshing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        // On a line of its own: after a last line without its line break
        // the trailer would join that line and change what it says.
        *out = bytes;
        if (out->back() != '\n') *out += '\n';
        *out += Text(Checksum(out->data(), out->size()));
    }
    return true;
}

}  // namespace trailer

namespace {

// Reads of 128 KiB: fewer calls than 64 KiB, and each block is still in the
// cache when it is summed (4 MiB measured 1.75 x the read, 2.1 x with 64 KiB).
constexpr size_t kBlock = 128 * 1024;

// The check reads with plain system calls: five of them (open, fstat, the
// tail, the body, close) where stdio's seeks and buffer took eight.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Up to n bytes at offset (-1: from the current position); fewer only at the
// end of the file or on an error.
size_t ReadUpTo(int fd, unsigned char* buf, size_t n, off_t offset) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = offset < 0 ? read(fd, buf + got, n - got)
                               : pread(fd, buf + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// Digit value as the trailer's reader takes it: only 0-9 and A-F are
// themselves, so a lower-case digit makes the check fail.
unsigned DigitValue(unsigned char c) { return c < 'A' ? c - 0x30u : c - 0x37u; }

unsigned StoredSum(const unsigned char* tail) {
    return (DigitValue(tail[8]) * 4096 + DigitValue(tail[9]) * 256 + DigitValue(tail[10]) * 16 +
            DigitValue(tail[11])) &
           0xFFFF;
}

}  // namespace

namespace trailer {

bool Passes(const std::string& bytes) {
    if (bytes.size() < kSize + 1) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* tail = data + bytes.size() - kSize;
    return HasMarker(tail, kSize) && Checksum(data, bytes.size() - kSize) == StoredSum(tail);
}

}  // namespace trailer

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
    // O_NONBLOCK: a FIFO must not hold the check; only a regular file counts.
    std::string real;
    Fd f{files::OpenBoardFile(path, O_RDONLY | O_NONBLOCK, &real)};
    if (f.fd < 0) return 0;
    struct stat st;
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < static_cast<off_t>(trailer::kSize) + 1)
        return 0;
    // The loads' cap, from the size alone: a sparse file of gigabytes would
    // otherwise be summed at every start.
    if (static_cast<unsigned long long>(st.st_size) > files::kMaxConfigFileSize) {
        std::fprintf(stderr, "iniparser: %s\n", files::TooLargeReason(real).c_str());
        return 0;
    }

    // The sum covers all but the last 12 bytes, wherever the marker sat.
    const size_t size = static_cast<size_t>(st.st_size);
    size_t left = size - trailer::kSize;
    unsigned char tail[trailer::kSize] = {};
    trailer::Sum sum;
    std::unique_ptr<unsigned char[]> block(new unsigned char[size < kBlock ? size : kBlock]);
    if (size <= kBlock) {
        // One read for the whole file; a file that ends early gives the tail
        // and the body that reading them apart would have given.
        const size_t n = ReadUpTo(f.fd, block.get(), size, -1);
        const size_t got = n > left ? n - left : 0;
        std::memcpy(tail, block.get() + left, got);
        if (CheckPattern(tail, got) != 1) return 0;
        sum.Add(block.get(), n < left ? n : left);
        return sum.Value() == StoredSum(tail) ? 1 : 0;
    }

    size_t got = ReadUpTo(f.fd, tail, sizeof tail, st.st_size - static_cast<off_t>(trailer::kSize));
    if (CheckPattern(tail, got) != 1) return 0;
    // The tail was read without moving the file position from the start.
    while (left > 0) {
        size_t n = ReadUpTo(f.fd, block.get(), left < kBlock ? left : kBlock, -1);
        if (n == 0) break;
        sum.Add(block.get(), n);
        left -= n;
    }
    return sum.Value() == StoredSum(tail) ? 1 : 0;
}

VAPI_BOOL SystemInfo::iniparser_UpdateCS(const char* path) {
    if (path == nullptr) return 0;
    // A cut during the rewrite must leave the old file, never a torn one;
    // the lock keeps a concurrent edit from landing between read and write.
    std::string error;
    bool refreshed = false, changes = false;
    const std::string real = files::BoardFile(path);
    const bool ok = files::RewriteFile(
        real,
        [&](const std::string& bytes, std::string* out) {
            refreshed = trailer::Refreshed(bytes, out);
            changes = refreshed && *out != bytes;
            return refreshed;
        },
        &error);
    // The one failure worth a line: the cap, in the loads' words.
    const std::string cap = ": larger than " + std::to_string(files::kMaxConfigFileSize) + " bytes";
    if (!ok && error.size() > cap.size() &&
        error.compare(error.size() - cap.size(), cap.size(), cap) == 0)
        std::fprintf(stderr, "iniparser: %s\n", error.c_str());
    // In a dry run nothing was written: say what would have been.
    if (ok && changes && files::WriterDryRun())
        std::printf("the set would refresh the trailer of %s\n", real.c_str());
    return ok && refreshed ? 1 : 0;
}
