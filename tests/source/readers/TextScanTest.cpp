/*
 * Holds the block-wise text scans to their scalar forms on random input, and the scalar decoder in
 * turn to Qt. Texts are glued together from pieces chosen to hit special cases, then both forms
 * run on the same bytes and must agree on results and end positions. The generators have fixed
 * seeds, so a failure comes back on the next run with the same library.
 */
#include "source/readers/TextScan.h"

#include <QString>
#include <bit>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using TextScan::Byte;

// Random text from pieces the scans treat differently, cut at random lengths so that
// blocks, their edges and sequences cut by the end all occur.
std::string randomText(std::mt19937& rng, const std::vector<std::string>& pieces, int maxPieces) {
    // The piece list must not be empty, since size() - 1 would wrap around. A count of zero is
    // allowed and gives the empty text.
    std::string s;
    const int n = std::uniform_int_distribution<int>(0, maxPieces)(rng);
    for (int i = 0; i < n; ++i)
        s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
    return s;
}

TEST(TextScan, LineEndMatchesTheScalarForm) {
    std::mt19937 rng(7);
    const std::vector<std::string> pieces{
        "a", "bcdefgh", "\"", "\"\"", "\r", "\n", "\r\n", ";", "0123456789abcdef", "\xD0\x98"};
    for (int round = 0; round < 20000; ++round) {
        const std::string s = randomText(rng, pieces, 12);
        const auto* b = reinterpret_cast<const Byte*>(s.data());
        const auto* e = b + s.size();
        // Starts the scan at several offsets, with shorter steps towards the end. For 10 bytes
        // these are 0, 4, 7, 9 and 10, so the empty range at the end is tested too; the break
        // there keeps p from moving past e.
        for (const Byte* p = b; p <= e; p += 1 + (e - p) / 3) {
            unsigned vector = 0, scalar = 0;
            const Byte* v = TextScan::lineEnd(p, e, vector);
            const Byte* sc = TextScan::lineEndScalar(p, e, scalar);
            ASSERT_EQ(v, sc) << s;
            ASSERT_EQ(vector, scalar) << s;
            if (p == e)
                break;
        }
    }
}

TEST(TextScan, Utf8DecodingMatchesTheScalarForm) {
    std::mt19937 rng(11);
    // Holds valid sequences at the edges of their ranges beside overlong, surrogate, out-of-range
    // and cut ones. Neighbours can also repair each other: E2 82 followed by the lone 80 is a
    // valid character.
    const std::vector<std::string> pieces{"a",
                                          "Az09",
                                          "\v",
                                          "\xD0\x98",
                                          "\xD1\x8F\xD0\xB0",
                                          "\xC2\x80",
                                          "\xDF\xBF",
                                          "\xE2\x82\xAC",
                                          "\xED\x9F\xBF",
                                          "\xF0\x9F\x98\x80",
                                          "0123456789abcdef",
                                          "\x80",
                                          "\xC0\xAF",
                                          "\xC1\xBF",
                                          "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80",
                                          "\xFF",
                                          "\xD0",
                                          "\xE2\x82",
                                          "\xF0\x9F\x98"};
    for (int round = 0; round < 20000; ++round) {
        const std::string s = randomText(rng, pieces, 14);
        std::vector<Byte> in(s.begin(), s.end());
        in.resize(s.size() + 32, 'x'); // readable padding past the end, as the reader keeps
        const Byte* b = in.data();
        const Byte* e = b + s.size();
        // A vertical tab turns one byte into two units, CR and LF, and no other sequence yields
        // more than one unit per byte, so twice the input size is enough for the text itself.
        std::vector<char16_t> vectorOut(2 * s.size() + 16), scalarOut(2 * s.size() + 16);
        char16_t* vo = vectorOut.data();
        char16_t* so = scalarOut.data();
        // Text ends at e, while the third argument marks the end of the readable bytes, padding
        // included. Both decoders advance their output pointer, which later gives the length
        // written.
        const bool vector = TextScan::decodeUtf8(b, e, b + in.size(), vo);
        const bool scalar = TextScan::decodeUtf8Scalar(b, e, so);
        ASSERT_EQ(vector, scalar) << s;
        // After a fault only the verdicts are compared, not the partial output. Qt would put
        // replacement characters there instead of failing.
        if (scalar) {
            ASSERT_EQ(std::u16string(vectorOut.data(), vo), std::u16string(scalarOut.data(), so))
                << s;
            // The scalar form is Qt's strict decoder, bar the vertical tab.
            std::string expected = s;
            // Ends because the replacement contains no vertical tab.
            for (std::size_t at; (at = expected.find('\v')) != std::string::npos;)
                expected.replace(at, 1, "\r\n");
            ASSERT_EQ(QString::fromUtf8(expected),
                      QString(reinterpret_cast<const QChar*>(scalarOut.data()),
                              qsizetype(so - scalarOut.data())))
                << s;
        }
    }
}

TEST(TextScan, ParityOfBits) {
    // 0x10001 has one bit in each half, so counting only the low 16 bits would give 1 instead of
    // 0.
    for (unsigned bits : {0u, 1u, 3u, 0x8000u, 0xFFFFu, 0x10001u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(TextScan::parity(bits), unsigned(std::popcount(bits)) & 1u) << bits;
}

} // namespace
