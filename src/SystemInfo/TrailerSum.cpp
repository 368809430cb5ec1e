// The checksum rule over a run of bytes, fast. Bytes are never negative, so
// within a run the running sum only grows: when the value before the run
// plus the run's total stays below 0xFFFF, no byte of the run reset it, and
// the total is added at once. Only the piece in which a reset falls goes
// byte by byte.
#include <cstring>

#include "Trailer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The header is C (its _Bool is no C++ type for clang).
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif
#if defined(CPU_FEATURE_ACTIVE)
#define SYSTEMINFO_GLIBC_CPU_FEATURES 1
#else
#define SYSTEMINFO_GLIBC_CPU_FEATURES 0
#endif
#endif

namespace trailer {
namespace {

constexpr unsigned kReset = 0xFFFF;
constexpr size_t kBlock = 256;  // totalled at once with 32-byte vectors
constexpr size_t kRun = 64;     // bytes summed at once
constexpr size_t kPiece = 16;   // inside a run that resets

// Total of 16 bytes.
inline unsigned Sum16(const unsigned char* p) {
#if defined(__SSE2__)
    __m128i sad =
        _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(sad) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(sad, 8)));
#else
    // Pairs of bytes in 16-bit lanes, then the four lanes folded.
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    const uint64_t m = 0x00FF00FF00FF00FFull;
    uint64_t lanes = (a & m) + ((a >> 8) & m) + (b & m) + ((b >> 8) & m);
    return static_cast<unsigned>((lanes * 0x0001000100010001ull) >> 48);
#endif
}

inline unsigned Sum64(const unsigned char* p) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i s = _mm_add_epi64(
        _mm_add_epi64(
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero),
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero)),
        _mm_add_epi64(
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), zero),
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), zero)));
    return static_cast<unsigned>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
#else
    return Sum16(p) + Sum16(p + 16) + Sum16(p + 32) + Sum16(p + 48);
#endif
}

// The rule itself, byte by byte.
inline unsigned AddEach(unsigned v, const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        v += p[i];
        if (v >= kReset) v = 0;
    }
    return v;
}

// A piece of 16 bytes whose total would reach 0xFFFF: the sum of the bytes
// after the one that resets (16 bytes cannot reach 0xFFFF twice).
inline unsigned AddPieceWithReset(unsigned v, const unsigned char* p) {
#if defined(__SSE2__)
    // Running totals of the piece in 16-bit lanes; the first lane at or above
    // 0xFFFF - v (at most 16 x 255, so a signed compare holds) is the reset.
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i last = _mm_shufflehi_epi16(lo, 0xFF);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(last, last));
    const __m128i limit = _mm_set1_epi16(static_cast<short>(kReset - v - 1));
    const unsigned reached = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(lo, limit), _mm_cmpgt_epi16(hi, limit))));
    alignas(16) uint16_t totals[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(totals + 8), hi);
    return static_cast<unsigned>(totals[15] - totals[__builtin_ctz(reached)]);
#else
    size_t i = 0;
    while (v < kReset) v += p[i++];  // reached within the piece
    return AddEach(0, p + i, kPiece - i);
#endif
}

// n bytes (a multiple of kRun) added to v.
inline unsigned AddRuns(unsigned v, const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i += kRun) {
        const unsigned t = Sum64(p + i);
        if (v + t < kReset) {
            v += t;
            continue;
        }
        for (size_t j = i; j < i + kRun; j += kPiece) {
            const unsigned s = Sum16(p + j);
            v = v + s < kReset ? v + s : AddPieceWithReset(v, p + j);
        }
    }
    return v;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Where the processor has 32-byte vectors, blocks of 256 bytes are totalled
// at once: most hold no reset (one needs 257 bytes or more since the last)
// and are added whole, the others go run by run. On INI text this is about
// 5 % faster than runs alone, twice as fast on text that rarely resets;
// 16-byte vectors gain nothing over the runs.

// A block's total in four 64-bit lanes, its eight SADs added as a tree. The
// bytes are the second operand, so that the load folds into the SAD.
__attribute__((target("avx2"))) inline __m256i BlockLanes(const unsigned char* p, __m256i zero) {
    __m256i s[8];
    for (int k = 0; k < 8; ++k)
        s[k] =
            _mm256_sad_epu8(zero, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k)));
    return _mm256_add_epi64(
        _mm256_add_epi64(_mm256_add_epi64(s[0], s[1]), _mm256_add_epi64(s[2], s[3])),
        _mm256_add_epi64(_mm256_add_epi64(s[4], s[5]), _mm256_add_epi64(s[6], s[7])));
}

// The bytes of all whole blocks of data added to *value; how many. Blocks
// go in pairs whose lanes are folded together (each lane holds less than
// 2^16), which takes INI text about 10 % faster than one block at a time.
__attribute__((target("avx2"))) size_t AddBlocksAvx2(unsigned* value, const unsigned char* data,
                                                     size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    unsigned v = *value;
    size_t i = 0;
    for (; n - i >= 2 * kBlock; i += 2 * kBlock) {
        const unsigned char* p = data + i;
        // The first block's lanes in the low halves, the second's in the high.
        // Two statements, so that the first block is summed first: within one
        // expression the compiler took the second first, 12 % slower.
        const __m256i a = BlockLanes(p, zero);
        const __m256i b = BlockLanes(p + kBlock, zero);
        const __m256i x = _mm256_or_si256(a, _mm256_slli_epi64(b, 32));
        const __m256i y = _mm256_add_epi32(x, _mm256_shuffle_epi32(x, 0x4E));
        const __m128i z = _mm_add_epi32(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1));
        const uint64_t both = static_cast<uint64_t>(_mm_cvtsi128_si64(z));
        const unsigned first = static_cast<unsigned>(both),
                       second = static_cast<unsigned>(both >> 32);
        v = v + first < kReset ? v + first : AddRuns(v, p, kBlock);
        v = v + second < kReset ? v + second : AddRuns(v, p + kBlock, kBlock);
    }
    if (n - i >= kBlock) {
        const __m256i a = BlockLanes(data + i, zero);
        const __m128i h = _mm_add_epi64(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
        const unsigned t =
            static_cast<unsigned>(_mm_cvtsi128_si32(h) + _mm_cvtsi128_si32(_mm_srli_si128(h, 8)));
        v = v + t < kReset ? v + t : AddRuns(v, data + i, kBlock);
        i += kBlock;
    }
    *value = v;
    return i;
}

// glibc's own record of the CPU where it has one: libgcc's would add a
// constructor (cpuid, each a trap under a hypervisor) to every program that
// carries a static libgcc, used or not.
bool HasAvx2() {
#if SYSTEMINFO_GLIBC_CPU_FEATURES
    static const bool has = CPU_FEATURE_ACTIVE(AVX2);
#else
    static const bool has = __builtin_cpu_supports("avx2");
#endif
    return has;
}
#endif

}  // namespace

uint16_t AddToSum(uint16_t value, const unsigned char* data, size_t n) {
    unsigned v = value;
    size_t i = 0;
    if (v >= kReset && n > 0) {
        v = 0;  // the rule resets at the first byte whatever it is
        i = 1;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) i += AddBlocksAvx2(&v, data + i, n - i);
#endif
    const size_t runs = (n - i) / kRun * kRun;
    v = AddRuns(v, data + i, runs);
    return static_cast<uint16_t>(AddEach(v, data + i + runs, n - i - runs));
}

}  // namespace trailer
