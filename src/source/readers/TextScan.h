#pragma once

#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstddef>

// The byte scans of the text readers with a vector form where the build has one (SSE2 on
// x86, checked at compile time) and a scalar form everywhere: each vector routine gives
// exactly what its scalar form gives, and the tests compare the two on the same inputs.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define KX_TEXTSCAN_SSE2 1
#include <emmintrin.h>
#include <tmmintrin.h>
#else
#define KX_TEXTSCAN_SSE2 0
#endif

namespace TextScan {

using Byte = unsigned char;

// Whether the vector forms are built in.
constexpr bool kVector = KX_TEXTSCAN_SSE2;

// The parity of the set bits: the instruction where the compiler has one.
inline unsigned parity(unsigned bits) {
#if defined(__GNUC__)
    return unsigned(__builtin_parity(bits));
#else
    return unsigned(std::popcount(bits)) & 1u;
#endif
}

// The first CR or LF in [p, end), or end; `quotes` takes the parity of the double quotes
// before it (toggled once per quote).
inline const Byte* lineEndScalar(const Byte* p, const Byte* end, unsigned& quotes) {
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r')
            return p;
        quotes ^= *p == '"';
    }
    return end;
}

inline const Byte* lineEnd(const Byte* p, const Byte* end, unsigned& quotes) {
#if KX_TEXTSCAN_SSE2
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), q = _mm_set1_epi8('"');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned eol =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        const unsigned qm = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, q)));
        if (eol) {
            const int i = std::countr_zero(eol);
            quotes ^= parity(qm & ((1u << i) - 1));
            return p + i;
        }
        quotes ^= parity(qm);
        p += 16;
    }
#endif
    return lineEndScalar(p, end, quotes);
}

// One character of strict UTF-8; a vertical tab becomes CR LF.
inline bool decodeSequence(const Byte*& p, const Byte* e, char16_t*& o) {
    const unsigned c = *p;
    if (c < 0x80) {
        if (c == '\v') {
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = char16_t(c);
        }
        ++p;
        return true;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        if (e - p < 2 || (p[1] & 0xC0) != 0x80)
            return false;
        *o++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
        p += 2;
        return true;
    }
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    if (c >= 0xE0 && c <= 0xEF) {
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
        if (e - p < 3 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80)
            return false;
        *o++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        p += 3;
        return true;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
        if (e - p < 4 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80 ||
            (p[3] & 0xC0) != 0x80)
            return false;
        const unsigned cp =
            ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        p += 4;
        return true;
    }
    return false;
}

// Strict UTF-8 [p, e) into UTF-16 at o, a vertical tab as CR LF, one sequence at a time;
// false on bytes that are not UTF-8 (o then points past what was decoded).
inline bool decodeUtf8Scalar(const Byte* p, const Byte* e, char16_t*& o) {
    while (p < e)
        if (!decodeSequence(p, e, o))
            return false;
    return true;
}

#if KX_TEXTSCAN_SSE2
// Whether the processor has SSSE3's byte shuffle and the popcount instruction (checked
// once, at run time where the compiler can ask; otherwise as built).
extern const bool hasShuffle;
// The kept units of each half of `units` moved together by one byte shuffle. Writes up to
// eight units past the kept ones of the first half, sixteen past o at most (the room of
// eight bytes of input or more).
char16_t* compactUnits(const char16_t* units, unsigned keep, char16_t* o);

// Decodes a block of up to 16 bytes at p (the value ends at e) made of ASCII and
// two-byte sequences only; false, with nothing consumed, when it holds anything else or
// a sequence is cut by the value's end. A lead in the 16th byte takes the 17th as trail.
// Loads 17 bytes, so 17 must be readable; writes only within the room of its input.
inline bool decodeBlock(const Byte*& p, const Byte* e, char16_t*& o) {
    const std::size_t n = std::size_t(e - p);
    const unsigned m = n >= 16 ? 16 : unsigned(n);
    const unsigned inBlock = (1u << m) - 1;
    const unsigned hasNext = n >= 17 ? 0xFFFFu : (1u << (n - 1)) - 1; // byte i + 1 is in the value
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i trailBelow = _mm_set1_epi8(char(0xC0)), leadAbove = _mm_set1_epi8(char(0xC1));
    const __m128i leadBelow = _mm_set1_epi8(char(0xE0)), vt = _mm_set1_epi8('\v');
    // As signed bytes: trail 0x80-0xBF < 0xC0; lead 0xC1 < 0xC2-0xDF < 0xE0; ASCII >= 0.
    const unsigned trail = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, trailBelow)));
    const unsigned lead = unsigned(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, leadAbove), _mm_cmplt_epi8(v, leadBelow))));
    const unsigned ascii =
        ~unsigned(_mm_movemask_epi8(v)) & ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vt)));
    const unsigned nextTrail = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v1, trailBelow)));
    if (((ascii | trail | lead) & inBlock) != inBlock ||
        (lead & inBlock & ~(nextTrail & hasNext)) != 0 ||
        (trail & inBlock) != ((lead << 1) & inBlock))
        return false;
    const unsigned keep = ~trail & inBlock;
    const __m128i zero = _mm_setzero_si128();
    if (keep == 0xFFFF && (lead & inBlock) == 0) { // sixteen ASCII bytes
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
        p += 16;
        o += 16;
        return true;
    }
    // Lane i holds byte i low and byte i + 1 high: a lead gives the pair's unit, ASCII itself.
    const __m128i low5 = _mm_set1_epi16(0x001F), low6 = _mm_set1_epi16(0x003F),
                  low7 = _mm_set1_epi16(0x007F);
    const __m128i high = _mm_set1_epi16(0x0080);
    alignas(16) char16_t units[16];
    const auto decode = [&](__m128i w, char16_t* out) {
        const __m128i pair = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(w, low5), 6),
                                          _mm_and_si128(_mm_srli_epi16(w, 8), low6));
        const __m128i isLead = _mm_cmpeq_epi16(_mm_and_si128(w, high), high);
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        _mm_or_si128(_mm_and_si128(isLead, pair),
                                     _mm_andnot_si128(isLead, _mm_and_si128(w, low7))));
    };
    decode(_mm_unpacklo_epi8(v, v1), units);
    decode(_mm_unpackhi_epi8(v, v1), units + 8);
    if (n >= 8 && hasShuffle) {
        o = compactUnits(units, keep, o);
        p += m + (((lead & inBlock) >> 15) & 1);
        return true;
    }
    // Trails are dropped: every unit is written, only kept ones advance the output. A
    // write past the kept units lands at most at o + m, inside the room of the input.
    for (unsigned i = 0; i < 16; ++i) {
        *o = units[i];
        o += (keep >> i) & 1;
    }
    p += m + (((lead & inBlock) >> 15) & 1);
    return true;
}
#endif

// The same as decodeUtf8Scalar, sixteen bytes at a time where the block allows; memory up
// to `readable` (at or after e) may be loaded.
inline bool decodeUtf8(const Byte* p, const Byte* e, const Byte* readable, char16_t*& o) {
    while (p < e) {
#if KX_TEXTSCAN_SSE2
        if (readable - p >= 17) {
            if (decodeBlock(p, e, o))
                continue;
            // Sequences the block does not take: the next 16 bytes sequence by sequence.
            const Byte* const stop = p + std::min<std::ptrdiff_t>(16, e - p);
            while (p < stop)
                if (!decodeSequence(p, e, o))
                    return false;
            continue;
        }
#else
        Q_UNUSED(readable);
#endif
        if (!decodeSequence(p, e, o))
            return false;
    }
    return true;
}

} // namespace TextScan
