#include "source/readers/xls/Metafile.h"

#include "source/readers/xls/Biff8Records.h"
#include "source/readers/xls/MetafilePlayer.h"

#include <array>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

// Adds the pixels of the DIB header at `at` (inside [0, size) of `rec`) to `pixels`.
// False when the header is not one a decoder takes or the budget is exceeded.
bool countDib(const char* rec, quint64 size, quint64 at, qint64& pixels) {
    if (at + 12 > size)
        return false;
    const quint32 headerSize = le32(rec + at);
    qint64 w = 0, h = 0;
    if (headerSize == 12) {
        w = le16(rec + at + 4);
        h = le16(rec + at + 6);
    } else if (headerSize >= 40 && headerSize <= 124 && at + 16 <= size) {
        w = qint32(le32(rec + at + 4));
        h = qint32(le32(rec + at + 8));
        if (h < 0)
            h = -h;
    } else {
        return false;
    }
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535)
        return false;
    pixels += w * h;
    return pixels <= kMaxMetafileBitmapPixels;
}

// EMF records that carry bitmaps: the offsets of their (offBmi, cbBmi) pairs.
struct EmfBitmapFields {
    quint32 type;
    std::array<quint32, 2> offsets; // 0: no second bitmap
};
constexpr std::array<EmfBitmapFields, 10> kEmfBitmaps{{
    {76, {84, 0}},   // BITBLT
    {77, {84, 0}},   // STRETCHBLT
    {78, {84, 112}}, // MASKBLT: source, mask
    {79, {96, 124}}, // PLGBLT: source, mask
    {80, {48, 0}},   // SETDIBITSTODEVICE
    {81, {48, 0}},   // STRETCHDIBITS
    {93, {16, 0}},   // CREATEMONOBRUSH
    {94, {16, 0}},   // CREATEDIBPATTERNBRUSHPT
    {114, {84, 0}},  // ALPHABLEND
    {116, {84, 0}},  // TRANSPARENTBLT
}};

// WMF records that carry a DIB: the offset of the DIB from the record start.
constexpr std::array<std::pair<quint16, quint32>, 5> kWmfBitmaps{{
    {0x0940, 6 + 16}, // DIBBITBLT
    {0x0B41, 6 + 20}, // DIBSTRETCHBLT
    {0x0F43, 6 + 22}, // STRETCHDIB
    {0x0D33, 6 + 18}, // SETDIBTODEV
    {0x0142, 6 + 4},  // DIBCREATEPATTERNBRUSH
}};

} // namespace

bool emfWithinLimits(const QByteArray& bytes) {
    const char* d = bytes.constData();
    const quint64 n = quint64(bytes.size());
    if (n < 88 || n > quint64(kMaxMetafileBytes) || le32(d) != 1 || le32(d + 40) != 0x464D4520)
        return false;
    quint64 pos = 0;
    qint64 pixels = 0;
    int records = 0;
    while (pos + 8 <= n) {
        const quint32 type = le32(d + pos);
        const quint32 size = le32(d + pos + 4);
        if (size < 8 || size % 4 != 0 || size > n - pos || ++records > kMaxMetafileRecords)
            return false;
        if (pos == 0) {
            // Header: the description (UTF-16) inside the header record.
            const quint32 chars = le32(d + 60), at = le32(d + 64);
            if (type != 1 || size < 88 || (chars && quint64(at) + 2ULL * chars > size))
                return false;
        }
        const char* rec = d + pos;
        if (type == 83 || type == 84) {
            // EXTTEXTOUTA/W: the converter reads an empty string up to a terminator.
            if (size < 76)
                return false;
            const quint64 chars = le32(rec + 44), at = le32(rec + 48);
            if (chars == 0 || at + chars * (type == 84 ? 2 : 1) > size)
                return false;
        }
        for (const EmfBitmapFields& f : kEmfBitmaps) {
            if (f.type != type)
                continue;
            for (quint32 o : f.offsets) {
                if (o == 0 || quint64(o) + 8 > size)
                    continue;
                const quint32 off = le32(rec + o), cb = le32(rec + o + 4);
                if (cb == 0)
                    continue;
                if (quint64(off) + cb > size || !countDib(rec, quint64(off) + cb, off, pixels))
                    return false;
            }
        }
        pos += size;
        if (type == 14) // EOF
            return true;
    }
    return false;
}

bool wmfWithinLimits(const QByteArray& bytes) {
    const char* d = bytes.constData();
    const quint64 n = quint64(bytes.size());
    if (n > quint64(kMaxMetafileBytes))
        return false;
    quint64 pos = 0;
    if (n >= 4 && le32(d) == 0x9AC6CDD7)
        pos = 22;
    if (pos + 18 > n)
        return false;
    const quint16 kind = le16(d + pos), headerWords = le16(d + pos + 2);
    if ((kind != 1 && kind != 2) || headerWords != 9)
        return false;
    // Decoders allocate their record buffer from the header's largest record: a record beyond
    // it is refused here, whether or not the player would cope.
    const quint64 largest = quint64(le32(d + pos + 12)) * 2;
    if (largest > n)
        return false;
    pos += 18;
    qint64 pixels = 0;
    int records = 0;
    while (pos + 6 <= n) {
        const quint64 size = quint64(le32(d + pos)) * 2;
        const quint16 function = le16(d + pos + 4);
        if (size < 6 || size > n - pos || size > largest || ++records > kMaxMetafileRecords)
            return false;
        if (function == 0)
            return true; // EOF
        for (const auto& [type, at] : kWmfBitmaps)
            if (type == function && at + 12 <= size && !countDib(d + pos, size, at, pixels))
                return false;
        pos += size;
    }
    return false;
}

std::optional<QSize> metafileSize(const QByteArray& bytes, QStringView format) {
    if (format == u"emf"_s)
        return emfWithinLimits(bytes) ? playedEmfSize(bytes) : std::nullopt;
    if (format == u"wmf"_s)
        return wmfWithinLimits(bytes) ? playedWmfSize(bytes) : std::nullopt;
    return std::nullopt;
}

} // namespace xls
