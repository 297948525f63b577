/*
 * Packs the kept UTF-16 units of a sixteen-unit block together, one table-driven shuffle per
 * eight-unit half, and holds the processor check that decodeBlock makes before calling it.
 */
#include "source/readers/TextScan.h"

#include <array>

namespace TextScan {

#if KX_TEXTSCAN_SSE2

#if defined(__GNUC__)
// Enables these instructions for one function only, so a call is valid only when hasShuffle is
// true.
#define KX_TARGET_SSSE3 __attribute__((target("ssse3,popcnt")))
const bool hasShuffle = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#else
#define KX_TARGET_SSSE3
#ifdef __AVX__
const bool hasShuffle = true;
#else
const bool hasShuffle = false;
#endif
#endif

KX_TARGET_SSSE3 char16_t* compactUnits(const char16_t* units, unsigned keep, char16_t* o) {
    // Row k moves the lanes whose bits are set in k: k = 5 gives bytes 0, 1, 4, 5, then 0x80,
    // which the shuffle turns into zeros.
    static constexpr auto masks = [] {
        std::array<std::array<Byte, 16>, 256> t{};
        for (unsigned k = 0; k < 256; ++k) {
            unsigned at = 0;
            for (unsigned lane = 0; lane < 8; ++lane)
                if (k >> lane & 1) {
                    t[k][at++] = Byte(2 * lane);
                    t[k][at++] = Byte(2 * lane + 1);
                }
            while (at < 16)
                t[k][at++] = 0x80;
        }
        return t;
    }();
    const unsigned lo = keep & 0xFF, hi = keep >> 8;
    // An aligned load: `units` must sit on a 16-byte boundary.
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(units));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(o),
        _mm_shuffle_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks[lo].data()))));
    o += std::popcount(lo);
    // Without kept upper units, nothing is written beyond the first eight.
    if (hi) {
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(units + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_shuffle_epi8(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                                 masks[hi].data()))));
        o += std::popcount(hi);
    }
    return o;
}

#endif

} // namespace TextScan
