// The first of two bytes in a short stretch of a line, many bytes at a time
// and without a call per search: a line's '=' and its value's ';' or '#' lie
// a few bytes on, where a call costs more than the search. The stretch may
// be read past, as far as the caller allows (the rest of the file's bytes),
// so that its end needs no byte-by-byte tail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ini::scan {

// The offset of the first byte of p[0, n) that is a or b, from i on (i < n
// or i == n), in eight-byte words; n when there is none. Bytes up to
// p[room) may be read (room >= n).
inline size_t FirstOfInWords(const char* p, size_t i, size_t n, size_t room, char a, char b) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t wa = kOnes * static_cast<unsigned char>(a);
    const uint64_t wb = kOnes * static_cast<unsigned char>(b);
    for (; i < n && i + 8 <= room; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        w = __builtin_bswap64(w);  // the first byte in the lowest bits
#endif
        // A byte equal to a (or b) becomes 0 and sets its high bit here; a
        // borrow can set bits above a true match only, never below one.
        const uint64_t xa = w ^ wa, xb = w ^ wb;
        const uint64_t hit = (((xa - kOnes) & ~xa) | ((xb - kOnes) & ~xb)) & kHigh;
        if (hit != 0) return std::min(n, i + static_cast<size_t>(__builtin_ctzll(hit)) / 8);
    }
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b) return i;
    return n;
}

// The same, sixteen bytes at a time where the machine compares so many at
// once.
inline size_t FirstOf(const char* p, size_t n, size_t room, char a, char b) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    for (; i < n && i + 16 <= room; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned hit = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        if (hit != 0) return std::min(n, i + static_cast<size_t>(__builtin_ctz(hit)));
    }
#endif
    return FirstOfInWords(p, std::min(i, n), n, room, a, b);
}

}  // namespace ini::scan
