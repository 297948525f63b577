/*
 * Scores a fixed set of candidate characters by how often they occur in two lines. The first pass
 * ignores quoted text and accepts only a candidate with equal, non-zero counts in both lines. If
 * none qualifies, the same test runs on raw counts, and then the highest raw count in either line
 * decides. A one-line file always reaches that last step, since its empty second line matches no
 * positive count.
 */
#include "source/readers/csv/CsvDelimiter.h"

#include <algorithm>
#include <array>

namespace CsvDelimiter {

namespace {

constexpr std::array<char16_t, 10> kOrder{u',', u';', u'#', u'\t', u'|',
                                          u'@', u'*', u'-', u'+',  u'&'};

using Counts = std::array<int, kOrder.size()>;

int candidateIndex(char16_t c) {
    for (std::size_t i = 0; i < kOrder.size(); ++i)
        if (kOrder[i] == c)
            return int(i);
    return -1;
}

// Occurrences outside stretches quoted by " or '; a stretch left open at the end of the
// line counts as outside.
Counts countOutsideQuotes(QStringView line) {
    Counts outside{}, inside{};
    char16_t open = 0;
    for (QChar qc : line) {
        const char16_t c = qc.unicode();
        if (open) {
            if (c == open) {
                open = 0;
            } else if (int i = candidateIndex(c); i >= 0) {
                ++inside[i];
            }
        } else if (c == u'"' || c == u'\'') {
            open = c;
            // Drops the counts of an earlier, closed stretch, so that only an unclosed one can be
            // added back at the end.
            inside = {};
        } else if (int i = candidateIndex(c); i >= 0) {
            ++outside[i];
        }
    }
    // In don't;x the apostrophe never closes, so the semicolon was counted as inside and is
    // restored here, giving 1.
    if (open)
        for (std::size_t i = 0; i < outside.size(); ++i)
            outside[i] += inside[i];
    return outside;
}

Counts countAll(QStringView line) {
    Counts counts{};
    for (QChar qc : line)
        if (int i = candidateIndex(qc.unicode()); i >= 0)
            ++counts[i];
    return counts;
}

// The candidate with the same, highest count in both lines; the earlier one on a tie.
std::optional<char16_t> sameInBoth(const Counts& a, const Counts& b) {
    // Starting from zero keeps out candidates missing from both lines, although their counts are
    // equal.
    int best = -1, bestCount = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] == b[i] && a[i] > bestCount) {
            best = int(i);
            bestCount = a[i];
        }
    if (best < 0)
        return std::nullopt;
    return kOrder[std::size_t(best)];
}

} // namespace

std::optional<char16_t> detect(QStringView first, QStringView second) {
    if (auto d = sameInBoth(countOutsideQuotes(first), countOutsideQuotes(second)))
        return d;
    const Counts a = countAll(first), b = countAll(second);
    if (auto d = sameInBoth(a, b))
        return d;
    // With a;b;c and d;e the semicolon counts 2 and 1 never match, so its maximum of 2 wins here.
    int best = -1, bestCount = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int count = std::max(a[i], b[i]);
        if (count > bestCount) {
            best = int(i);
            bestCount = count;
        }
    }
    if (best < 0)
        return std::nullopt;
    return kOrder[std::size_t(best)];
}

} // namespace CsvDelimiter
