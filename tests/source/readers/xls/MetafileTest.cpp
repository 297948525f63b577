// Metafile pictures: the stored blip inflated within its declared size, EMF and WMF
// converted and parsed before they become cell pictures, and every limit refusing its input.
#include "source/readers/xls/Metafile.h"

#include "source/WorkingTable.h"
#include "source/readers/xls/Drawing.h"
#include "source/readers/xls/XlsReader.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// A file that will not open is reported with EXPECT_TRUE because gtest's ASSERT macros return
// without a value and cannot stand in a function that returns one. The test then goes on with an
// empty array.
QByteArray bytesOf(const QString& name) {
    QFile f(QStringLiteral(KX_FIXTURES_DIR "/xls/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

QByteArray emf() {
    return bytesOf(u"picture.emf"_s);
}
// The WMF as a workbook stores it: without the placeable header.
QByteArray wmfPlaceable() {
    return bytesOf(u"picture.wmf"_s);
}
QByteArray wmf() {
    // The placeable header takes 22 bytes. Once it is cut off, the ordinary 18-byte WMF header
    // stands at offset 0, and the offsets patched below (2, 6, 12, 18) count from there.
    return wmfPlaceable().mid(22);
}

// Overwrites four bytes in place without a bounds check, so at + 4 must not pass the end of b.
// QByteArray::data() detaches first, so another copy sharing the buffer keeps its bytes.
void put32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian<quint32>(v, b.data() + at);
}
void put16(QByteArray& b, qsizetype at, quint16 v) {
    qToLittleEndian<quint16>(v, b.data() + at);
}

// An EMF record / WMF record appended before the metafile's EOF record.
QByteArray emfWith(const QByteArray& record) {
    QByteArray m = emf();
    // The EOF record is the last 20 bytes. Anything inserted before it is still met on a walk
    // through the records.
    const qsizetype eof = m.size() - 20;
    m.insert(eof, record);
    // Offset 48 of the EMF header holds the length of the whole file in bytes. It is updated so
    // that a wrong total cannot be the reason for a refusal.
    put32(m, 48, quint32(m.size()));
    return m;
}
// WMF counterpart of emfWith: the EOF record takes 6 bytes and sizes are counted in 16-bit words.
// The record must have an even length, or the halved sizes would lose a byte.
QByteArray wmfWith(const QByteArray& record) {
    QByteArray m = wmf();
    m.insert(m.size() - 6, record);
    put32(m, 6, quint32(m.size() / 2)); // size in words
    // Raised when the new record is the longest, otherwise kept. A 2 x 2 bitmap with 16 bytes of
    // pixels makes a record of 28 + 40 + 16 = 84 bytes, or 42 words; a header declaring less is
    // refused, as WmfMaxRecordUnderstated expects.
    put32(m, 12,
          std::max(qFromLittleEndian<quint32>(m.constData() + 12), // largest record
                   quint32(record.size() / 2)));
    return m;
}

// A BITMAPINFOHEADER of w x h, 24 bits, no pixels following.
QByteArray dibHeader(qint32 w, qint32 h) {
    QByteArray d(40, '\0');
    put32(d, 0, 40);
    // The cast keeps the bit pattern of a negative width: -4 is stored as 0xFFFFFFFC and reads
    // back as -4 in a signed field.
    put32(d, 4, quint32(w));
    put32(d, 8, quint32(h));
    put16(d, 12, 1);
    put16(d, 14, 24);
    return d;
}

// EMR_STRETCHDIBITS carrying a bitmap header of w x h and `bits` bytes of pixels.
QByteArray stretchDibits(qint32 w, qint32 h, int bits) {
    // The fixed part is 80 bytes, so the bitmap header lies at 80 and the pixels at 80 + 40 = 120.
    // The pixel count does not follow from w and h: 2 x 2 at 24 bits needs two rows of 6 bytes
    // padded to 8, hence 16, while 5000 x 5000 with the same 16 bytes claims 75 MB that are not
    // there.
    QByteArray r(80, '\0');
    put32(r, 0, 81);
    put32(r, 40, quint32(w));
    put32(r, 44, quint32(h));
    put32(r, 48, 80);  // offBmiSrc
    put32(r, 52, 40);  // cbBmiSrc
    put32(r, 56, 120); // offBitsSrc
    put32(r, 60, quint32(bits));
    put32(r, 68, 0x00CC0020); // SRCCOPY
    put32(r, 72, quint32(w));
    put32(r, 76, quint32(h));
    r += dibHeader(w, h) + QByteArray(bits, '\x7f');
    // EMF records have lengths divisible by four. The length field is written after this loop
    // because it includes the padding.
    while (r.size() % 4)
        r += '\0';
    put32(r, 4, quint32(r.size()));
    return r;
}

// META_STRETCHDIB with a bitmap header of w x h and `bits` bytes of pixels.
QByteArray wmfStretchDib(qint32 w, qint32 h, int bits) {
    // Six bytes hold the record's size and function, 22 its parameters. The bitmap header
    // therefore starts at 28, the offset that WmfBitmapBadHeader patches.
    QByteArray r(6 + 22, '\0');
    put16(r, 4, 0x0F43);
    put32(r, 6, 0x00CC0020);  // SRCCOPY, then DIB_RGB_COLORS
    put16(r, 12, quint16(h)); // source height, width
    put16(r, 14, quint16(w));
    put16(r, 20, 300); // destination height, width in logical units
    put16(r, 22, 400);
    r += dibHeader(w, h) + QByteArray(bits, '\x7f');
    if (r.size() % 2)
        r += '\0';
    // The length is in words, so the byte count has to be even before it is halved.
    put32(r, 0, quint32(r.size() / 2));
    return r;
}

// One input with its expected outcome. The bytes come from a function so that a fixture is read
// inside the test that needs it, where a failed open counts against that test, and not while the
// list is built.
struct MetafileCase {
    const char* name;
    const char* format;
    std::function<QByteArray()> bytes;
    bool renders;
    bool withinLimits; // what the checks before the converters say
};

class Metafiles : public ::testing::TestWithParam<MetafileCase> {};

TEST_P(Metafiles, RenderOrRefused) {
    const MetafileCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    const QString format = QString::fromLatin1(c.format);
    const auto size = xls::metafileSize(bytes, format);
    EXPECT_EQ(size.has_value(), c.renders);
    // The limit checks are also called directly, which shows that they refuse the input themselves
    // rather than leaving it to a converter. For another format, such as bmp, withinLimits is not
    // looked at.
    if (format == u"emf"_s) {
        EXPECT_EQ(xls::emfWithinLimits(bytes), c.withinLimits);
    } else if (format == u"wmf"_s) {
        EXPECT_EQ(xls::wmfWithinLimits(bytes), c.withinLimits);
    }
    if (size) {
        EXPECT_GT(size->width(), 0);
        EXPECT_GT(size->height(), 0);
    }
}

// Both flags agree in every row, so an EMF or WMF refused here must already fail its limit check.
// A case that passes the limits and fails only in conversion would set them differently.
std::vector<MetafileCase> metafileCases() {
    return {
        {"EmfFixture", "emf", emf, true, true},
        {"WmfAsStored", "wmf", wmf, true, true},
        {"WmfWithPlaceableHeader", "wmf", wmfPlaceable, true, true},
        {"EmfWithSmallBitmap", "emf", [] { return emfWith(stretchDibits(2, 2, 16)); }, true, true},
        {"WmfWithSmallBitmap", "wmf", [] { return wmfWith(wmfStretchDib(2, 2, 16)); }, true, true},
        {"Empty", "emf", [] { return QByteArray(); }, false, false},
        {"EmptyWmf", "wmf", [] { return QByteArray(); }, false, false},
        {"EmfGivenAsWmf", "wmf", emf, false, false},
        {"WmfGivenAsEmf", "emf", wmf, false, false},
        {"UnknownFormat", "bmp", emf, false, false},
        {"EmfTruncated", "emf", [] { return emf().left(150); }, false, false},
        {"EmfWithoutEof", "emf", [] { return emf().chopped(20); }, false, false},
        {"EmfBadSignature", "emf",
         [] {
             QByteArray m = emf();
             // Offset 40 is the first byte of the signature in the EMF header.
             m[40] = 'X';
             return m;
         },
         false, false},
        {"EmfRecordOverruns", "emf",
         [] {
             QByteArray m = emf();
             // The EMF header takes 108 bytes, so 112 is the size field of the record after it.
             // 0x1000 is a multiple of four, which leaves the overrun and not the alignment as the
             // reason to refuse.
             put32(m, 112, 0x1000);
             return m;
         },
         false, false},
        {"EmfRecordSizeZero", "emf",
         [] {
             QByteArray m = emf();
             // A walk that advances by the record's size would stay on this record for good.
             put32(m, 112, 0);
             return m;
         },
         false, false},
        {"EmfRecordSizeUnaligned", "emf",
         [] {
             QByteArray m = emf();
             // 22 bytes would hold the 8-byte record header, but the size is not a multiple of
             // four.
             put32(m, 112, 22);
             return m;
         },
         false, false},
        {"EmfBitmapAboveBudget", "emf", [] { return emfWith(stretchDibits(5000, 5000, 16)); },
         false, false},
        {"EmfBitmapNegativeWidth", "emf", [] { return emfWith(stretchDibits(-4, 2, 16)); }, false,
         false},
        {"EmfBitmapHeaderOutside", "emf",
         [] {
             QByteArray r = stretchDibits(2, 2, 16);
             // Adding the 40 bytes of the bitmap header to this offset passes 0x7FFFFFFF, so a
             // bounds check done in signed 32-bit arithmetic would overflow.
             put32(r, 48, 0x7FFFFFF0);
             return emfWith(r);
         },
         false, false},
        {"EmfAboveSizeLimit", "emf",
         [] {
             // The filler alone is as long as the limit, so the file exceeds it whatever the size
             // of the fixture.
             return emfWith(QByteArray::fromHex("46000000") + QByteArray(4, '\0') +
                            QByteArray(xls::kMaxMetafileBytes, '\0'));
         },
         false, false},
        {"WmfTruncated", "wmf", [] { return wmf().left(40); }, false, false},
        {"WmfWithoutEof", "wmf", [] { return wmf().chopped(6); }, false, false},
        {"WmfBadHeader", "wmf",
         [] {
             QByteArray m = wmf();
             // Offset 2 holds the header's own length in words, which is 9 for 18 bytes.
             put16(m, 2, 7);
             return m;
         },
         false, false},
        {"WmfRecordOverruns", "wmf",
         [] {
             QByteArray m = wmf();
             // The first record follows the 18-byte header and starts with its size in words:
             // 0x10000 words are 128 KiB.
             put32(m, 18, 0x10000);
             return m;
         },
         false, false},
        {"WmfRecordTooShort", "wmf",
         [] {
             QByteArray m = wmf();
             // Size and function already take three words, so a record of two cannot hold its own
             // header.
             put32(m, 18, 2);
             return m;
         },
         false, false},
        {"WmfBitmapAboveBudget", "wmf", [] { return wmfWith(wmfStretchDib(8000, 4000, 16)); },
         false, false},
        {"WmfBitmapBadHeader", "wmf",
         [] {
             QByteArray r = wmfStretchDib(2, 2, 16);
             put32(r, 28, 7); // header size field
             return wmfWith(r);
         },
         false, false},
        // The header understates the largest record: refused before any player sees it.
        {"WmfMaxRecordUnderstated", "wmf",
         [] {
             QByteArray m = wmfWith(wmfStretchDib(2, 2, 16));
             // The inserted bitmap record is 42 words long, and the header now admits no more than
             // 7.
             put32(m, 12, 7);
             return m;
         },
         false, false},
        {"WmfMaxRecordBeyondFile", "wmf",
         [] {
             QByteArray m = wmf();
             put32(m, 12, 0x40000000); // the decoder would allocate 2 GB for one record
             return m;
         },
         false, false},
        {"EmfEmptyTextString", "emf",
         [] {
             QByteArray r(76, '\0');
             put32(r, 0, 84); // EXTTEXTOUTW, no characters
             put32(r, 4, 76);
             // The string offset equals the record's length, so it points just past the end. The
             // count at offset 44 stays 0, and the record is refused even though there is nothing
             // to read.
             put32(r, 48, 76);
             return emfWith(r);
         },
         false, false},
        {"EmfTextOutsideItsRecord", "emf",
         [] {
             QByteArray r(80, '\0');
             put32(r, 0, 84);
             put32(r, 4, 80);
             // 100 UTF-16 characters from offset 76 would end at 276, far beyond the record's 80
             // bytes.
             put32(r, 44, 100);
             put32(r, 48, 76);
             return emfWith(r);
         },
         false, false},
        {"EmfEmptyDescriptionWithOffset", "emf",
         [] {
             QByteArray m = emf();
             put32(m, 64, 100); // offDescription without characters: ignored
             return m;
         },
         true, true},
        {"Text", "wmf", [] { return QByteArray("not a metafile at all, only words"); }, false,
         false},
    };
}

INSTANTIATE_TEST_SUITE_P(Inputs, Metafiles, ::testing::ValuesIn(metafileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The stored blip: OfficeArtMetafileHeader, then the metafile deflated or not.

QByteArray record(quint16 verInst, quint16 type, const QByteArray& body) {
    // The length field counts the body without these 8 bytes. In nested calls the inner record is
    // built first, so the length of an outer one covers its children with their headers.
    QByteArray h(8, '\0');
    put16(h, 0, verInst);
    put16(h, 2, type);
    put32(h, 4, quint32(body.size()));
    return h + body;
}

QByteArray deflated(const QByteArray& data) {
    // compressBound gives the worst case for the buffer. compress then sets length to the bytes
    // really written, and the rest is cut off.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length,
             reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()));
    out.truncate(qsizetype(length));
    return out;
}

QByteArray metafileBlip(quint16 type, quint32 cbSize, quint8 compression,
                        const QByteArray& payload) {
    // Declared size and compression are passed apart from the payload so that a case can make them
    // disagree with it. Offset 0 holds the size after inflating, offset 28 the size as stored.
    QByteArray header(34, '\0');
    put32(header, 0, cbSize);
    put32(header, 28, quint32(payload.size()));
    header[32] = char(compression);
    header[33] = char(0xFE);
    const quint16 inst = type == 0xF01A ? 0x3D4 : 0x216;
    // The FBSE is the same for EMF and WMF, so the expected format can come only from the type of
    // the blip record inside it.
    QByteArray fbse(36, '\0');
    return record(0x000F, 0xF000,
                  record(0x001F, 0xF001,
                         record(0x0062, 0xF007,
                                fbse + record(quint16(inst << 4), type,
                                              QByteArray(16, '\x22') + header + payload))));
}

struct BlipCase {
    const char* name;
    std::function<QByteArray()> store;
    const char* format; // "" when the blip is unreadable
    std::function<QByteArray()> metafile;
};

class MetafileBlips : public ::testing::TestWithParam<BlipCase> {};

TEST_P(MetafileBlips, StoredMetafile) {
    const BlipCase& c = GetParam();
    const auto images = xls::readPictureStore(c.store());
    // A blip that cannot be read still gives one entry, with empty format and bytes, so a picture
    // after it would keep its position in the list.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].format, QString::fromLatin1(c.format));
    EXPECT_EQ(images[0].bytes, c.metafile());
}

std::vector<BlipCase> blipCases() {
    auto none = [] { return QByteArray(); };
    return {
        {"EmfDeflated",
         [] { return metafileBlip(0xF01A, quint32(emf().size()), 0, deflated(emf())); }, "emf",
         emf},
        {"WmfDeflated",
         [] { return metafileBlip(0xF01B, quint32(wmf().size()), 0, deflated(wmf())); }, "wmf",
         wmf},
        {"EmfUncompressed", [] { return metafileBlip(0xF01A, quint32(emf().size()), 0xFE, emf()); },
         "emf", emf},
        {"UncompressedShorterThanDeclared",
         [] { return metafileBlip(0xF01A, quint32(emf().size() + 1), 0xFE, emf()); }, "", none},
        {"InflatesBeyondDeclaredSize",
         [] { return metafileBlip(0xF01A, quint32(emf().size() - 1), 0, deflated(emf())); }, "",
         none},
        {"DeclaredSizeAboveLimit",
         [] {
             // The deflated data is sound here; one byte too many in the declared size is enough
             // to refuse it.
             return metafileBlip(0xF01A, quint32(xls::kMaxMetafileBytes + 1), 0, deflated(emf()));
         },
         "", none},
        {"DeclaredSizeZero", [] { return metafileBlip(0xF01A, 0, 0, deflated(emf())); }, "", none},
        {"DamagedDeflate",
         [] {
             QByteArray z = deflated(emf());
             z[z.size() / 2] = char(z[z.size() / 2] ^ 0x5A);
             // The third byte is the first after the two-byte zlib header. Its low bits now name a
             // block type that deflate reserves, so inflating fails at once and does not depend on
             // what the changed middle byte happens to decode to.
             z[2] = char(0xFF);
             return metafileBlip(0xF01A, quint32(emf().size()), 0, z);
         },
         "", none},
        {"TruncatedDeflate",
         [] { return metafileBlip(0xF01A, quint32(emf().size()), 0, deflated(emf()).left(20)); },
         "", none},
        {"UnknownCompression",
         [] { return metafileBlip(0xF01A, quint32(emf().size()), 0x07, emf()); }, "", none},
    };
}

INSTANTIATE_TEST_SUITE_P(Store, MetafileBlips, ::testing::ValuesIn(blipCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The workbook LibreOffice saved with an EMF and a WMF picture (make_fixtures.sh).

struct SheetPictureCase {
    const char* name;
    // Counted from zero, unlike the sheet number given to XLSImport: column 1, row 5 is cell B6.
    int column, row;
    const char* format;
    std::function<QByteArray()> bytes;
    int width, height; // displayed size, +-1
};

class MetafileSheet : public ::testing::TestWithParam<SheetPictureCase> {};

TEST_P(MetafileSheet, PictureInItsCell) {
    const SheetPictureCase& c = GetParam();
    WorkingTable t;
    XLSImport(QStringLiteral(KX_FIXTURES_DIR "/xls/lo_metafiles.xls"), 1, t);
    const CellPicture* p = t.picture(c.column, c.row);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->format, QString::fromLatin1(c.format));
    EXPECT_EQ(p->bytes, c.bytes());
    EXPECT_NEAR(p->size.width(), c.width, 1);
    EXPECT_NEAR(p->size.height(), c.height, 1);
}

std::vector<SheetPictureCase> sheetCases() {
    return {
        // Anchored B2 at 0.1 cm, 0.05 cm; the bytes as written, the size of the anchor.
        {"EmfInB2", 1, 1, "emf", emf, 74, 36},
        // Corner in the right half of A5 and its lower half: cell B6. LibreOffice stores the
        // WMF without its placeable header.
        {"WmfRightOfItsCornerAndBelow", 1, 5, "wmf", wmf, 46, 30},
    };
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, MetafileSheet, ::testing::ValuesIn(sheetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterized suite is registered as LibreOffice/MetafileSheet, so a plain TEST may reuse
// the name.
TEST(MetafileSheet, OnlyTheTwoPictures) {
    WorkingTable t;
    XLSImport(QStringLiteral(KX_FIXTURES_DIR "/xls/lo_metafiles.xls"), 1, t);
    int pictures = 0;
    // The whole table is searched because the WMF starts in A5 but belongs to B6; a second copy
    // left at its corner would make the count 3.
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c)
            if (t.picture(c, r))
                ++pictures;
    EXPECT_EQ(pictures, 2);
    // A5, where the corner of the WMF lies, keeps its text.
    EXPECT_EQ(t.cell(0, 4), u"Петров"_s);
}

} // namespace
