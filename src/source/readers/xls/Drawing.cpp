/*
 * Turns drawing data and the older per-sheet picture records into image file bytes and cell
 * anchors. walk steps through nested, length-prefixed records and lets a visitor choose which
 * containers to enter. readPictureStore uses it to reach the store entries and hands an embedded
 * image to readBlip, which calls bmpFromDib or metafileData where the stored bytes need
 * converting. readPictureAnchors walks the drawing, then each shape. The two results meet through
 * the blip number, an index into the store, so the store's order and length must not change.
 */
#include "source/readers/xls/Drawing.h"

#include "source/readers/xls/Biff8Records.h"
#include "source/readers/xls/Metafile.h"

#include <algorithm>
#include <functional>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

struct Header {
    quint16 ver = 0, inst = 0, type = 0;
    quint32 len = 0;
};

// Calls `visit` for every record in [begin, end), descending into containers.
void walk(const char* data, qsizetype begin, qsizetype end, int depth,
          const std::function<bool(const Header&, qsizetype)>& visit) {
    // Nesting depth comes from the data, so this cap bounds the recursion; deeper records are
    // passed over without an error.
    if (depth > 16)
        return;
    qsizetype pos = begin;
    while (pos + 8 <= end) {
        Header h;
        const quint16 vi = le16(data + pos);
        h.ver = vi & 0xF;
        h.inst = vi >> 4;
        h.type = le16(data + pos + 2);
        h.len = le32(data + pos + 4);
        const qsizetype body = pos + 8;
        // An overlong length ends this level only; the caller's loop goes on after the parent
        // record.
        if (quint64(h.len) > quint64(end - body))
            return;
        if (visit(h, body) && h.ver == 0xF)
            walk(data, body, body + h.len, depth + 1, visit);
        pos = body + h.len;
    }
}

// A DIB as stored (header and bits) with the file header that bitmap readers expect.
QByteArray bmpFromDib(const QByteArray& dib) {
    if (dib.size() < 16)
        return {};
    const quint32 headerSize = le32(dib.constData());
    quint32 palette = 0;
    if (headerSize >= 40 && dib.size() >= 40) {
        const quint16 bits = le16(dib.constData() + 14);
        const quint32 compression = le32(dib.constData() + 16);
        const quint32 used = le32(dib.constData() + 32);
        // A colour count of zero means the full table for the depth: 8 bits give 256 entries of 4
        // bytes, so the pixels start at 14 + 40 + 1024 = 1078.
        palette = used ? used * 4 : (bits <= 8 ? (1u << bits) * 4 : 0);
        // With a 40-byte header, compression 3 puts three 4-byte colour masks between header and
        // pixels; longer headers hold the masks themselves.
        if (compression == 3 && headerSize == 40)
            palette += 12;
    } else if (headerSize == 12) {
        const quint16 bits = le16(dib.constData() + 10);
        palette = bits <= 8 ? (1u << bits) * 3 : 0;
    }
    QByteArray out(14, '\0');
    out[0] = 'B';
    out[1] = 'M';
    const quint32 total = quint32(14 + dib.size());
    const quint32 offBits = 14 + headerSize + palette;
    qToLittleEndian<quint32>(total, out.data() + 2);
    qToLittleEndian<quint32>(offBits, out.data() + 10);
    return out + dib;
}

// A metafile blip's data: the metafile, deflated unless the compression byte says none.
// The uncompressed size is checked against the metafile limit before anything is inflated,
// and inflation stops at that size.
QByteArray metafileData(const char* data, qsizetype length) {
    // OfficeArtMetafileHeader: cbSize, rcBounds, ptSize, cbSave, compression, filter.
    if (length < 34)
        return {};
    const quint32 cbSize = le32(data);
    const quint32 cbSave = le32(data + 28);
    const quint8 compression = quint8(data[32]);
    const char* payload = data + 34;
    const qsizetype available = length - 34;
    if (cbSize == 0 || cbSize > quint32(kMaxMetafileBytes))
        return {};
    if (compression == 0xFE)
        return cbSize <= quint64(available) ? QByteArray(payload, qsizetype(cbSize)) : QByteArray();
    if (compression != 0x00)
        return {};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out(qsizetype(cbSize), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload));
    // A zero cbSave means the rest of the record, and a larger value than the record holds is cut
    // down, so inflate cannot read past it.
    z.avail_in = uInt(std::min<quint64>(cbSave ? cbSave : quint64(available), quint64(available)));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(cbSize);
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return {}; // damaged, truncated, or more data than the header declares
    // A stream shorter than cbSize is accepted; the unwritten tail of the uninitialised buffer is
    // cut off here.
    out.truncate(qsizetype(produced));
    return out;
}

StoredImage readBlip(const char* data, const Header& h, qsizetype body) {
    StoredImage img;
    // Odd instances carry a second 16-byte identifier.
    int skip = 0;
    QString format;
    switch (h.type) {
    case 0xF01D:
    case 0xF02A:
        format = u"jpeg"_s;
        // A 16-byte identifier and one tag byte come before the image, so an odd instance skips 17
        // + 16 = 33 bytes.
        skip = 17 + ((h.inst & 1) ? 16 : 0);
        break;
    case 0xF01E:
        format = u"png"_s;
        skip = 17 + ((h.inst & 1) ? 16 : 0);
        break;
    case 0xF01F:
        format = u"bmp"_s;
        skip = 17 + ((h.inst & 1) ? 16 : 0);
        break;
    case 0xF01A:
        format = u"emf"_s;
        // No tag byte here: the header that metafileData reads follows the identifiers directly.
        skip = 16 + ((h.inst & 1) ? 16 : 0);
        break;
    case 0xF01B:
        format = u"wmf"_s;
        skip = 16 + ((h.inst & 1) ? 16 : 0);
        break;
    default:
        return img;
    }
    if (quint64(skip) >= h.len)
        return img;
    QByteArray bytes;
    if (format == u"emf"_s || format == u"wmf"_s) {
        bytes = metafileData(data + body + skip, qsizetype(h.len) - skip);
        if (bytes.isEmpty())
            return img;
    } else {
        bytes = QByteArray(data + body + skip, qsizetype(h.len) - skip);
    }
    if (format == u"bmp"_s)
        bytes = bmpFromDib(bytes);
    img.bytes = std::move(bytes);
    img.format = format;
    return img;
}

} // namespace

std::vector<StoredImage> readPictureStore(const QByteArray& data) {
    std::vector<StoredImage> out;
    const char* d = data.constData();
    walk(d, 0, data.size(), 0, [&](const Header& h, qsizetype body) {
        if (h.type == 0xF000 || h.type == 0xF001)
            return true;
        if (h.type != 0xF007)
            return false;
        // FBSE: 36 bytes, the name, then the embedded image record.
        StoredImage img;
        if (h.len >= 36) {
            // The name length moves the embedded record: a name of 10 bytes puts it at body + 46.
            const int nameLen = quint8(d[body + 33]);
            const qsizetype at = body + 36 + nameLen;
            const qsizetype end = body + h.len;
            if (at + 8 <= end) {
                Header b;
                const quint16 vi = le16(d + at);
                b.ver = vi & 0xF;
                b.inst = vi >> 4;
                b.type = le16(d + at + 2);
                b.len = le32(d + at + 4);
                if (quint64(b.len) <= quint64(end - at - 8))
                    img = readBlip(d, b, at + 8);
            }
        }
        // Pushed even when nothing could be read: dropping an entry would shift the later ones,
        // and blip 3 must stay out[2].
        out.push_back(std::move(img));
        return false;
    });
    return out;
}

std::vector<PictureAnchor> readPictureAnchors(const QByteArray& data) {
    std::vector<PictureAnchor> out;
    const char* d = data.constData();
    walk(d, 0, data.size(), 0, [&](const Header& h, qsizetype body) {
        if (h.type == 0xF002 || h.type == 0xF003)
            return true; // drawing, group
        if (h.type != 0xF004)
            return false;
        PictureAnchor a;
        bool anchored = false;
        // This visitor returns false throughout, so only the shape's direct children are examined,
        // in whatever order they are stored.
        walk(d, body, body + h.len, 1, [&](const Header& c, qsizetype cb) {
            if (c.type == 0xF00B || c.type == 0xF121 || c.type == 0xF122) {
                // Property table: 6 bytes per property, the pib (0x0104) names the image.
                const quint32 count = c.inst;
                for (quint32 i = 0; i < count && (i + 1) * 6 <= c.len; ++i) {
                    // The top two bits are flags, so a stored 0x4104 still matches 0x0104.
                    const quint16 id = le16(d + cb + 6 * i) & 0x3FFF;
                    if (id == 0x0104)
                        a.blip = int(le32(d + cb + 6 * i + 2));
                }
            } else if (c.type == 0xF010 && c.len >= 18) {
                const char* p = d + cb;
                a.col1 = le16(p + 2);
                a.dx1 = le16(p + 4);
                a.row1 = le16(p + 6);
                a.dy1 = le16(p + 8);
                a.col2 = le16(p + 10);
                a.dx2 = le16(p + 12);
                a.row2 = le16(p + 14);
                a.dy2 = le16(p + 16);
                anchored = true;
            }
            return false;
        });
        // A shape needs both an image reference and a cell anchor to count as a picture. A
        // reference with its top bit set turns negative as an int and is dropped too.
        if (anchored && a.blip > 0)
            out.push_back(a);
        return false;
    });
    return out;
}

// The minimum of 26 bytes covers the last read, dy2 at offsets 24 and 25. blip stays 0, because
// the image comes from a separate record and not from the store.
std::optional<PictureAnchor> readObjectAnchor(const char* data, int size) {
    // The sub-record layout opens with ftCmo (0x0015) of 0x12 bytes.
    if (size < 26 || (le16(data) == 0x0015 && le16(data + 2) == 0x0012))
        return std::nullopt;
    if (le16(data + 4) != 0x0008)
        return std::nullopt;
    PictureAnchor a;
    a.col1 = le16(data + 10);
    a.dx1 = le16(data + 12);
    a.row1 = le16(data + 14);
    a.dy1 = le16(data + 16);
    a.col2 = le16(data + 18);
    a.dx2 = le16(data + 20);
    a.row2 = le16(data + 22);
    a.dy2 = le16(data + 24);
    return a;
}

StoredImage readImageData(const QByteArray& data) {
    // cf (9: a bitmap with a BITMAPCOREHEADER), env (1: Windows), lcb, then the image.
    StoredImage img;
    if (data.size() < 8)
        return img;
    const char* d = data.constData();
    const quint16 cf = le16(d), env = le16(d + 2);
    const quint32 lcb = le32(d + 4);
    if (cf != 0x0009 || env != 0x0001 || lcb > quint64(data.size() - 8))
        return img;
    const QByteArray dib = data.mid(8, qsizetype(lcb));
    const quint32 headerSize = dib.size() >= 4 ? le32(dib.constData()) : 0;
    // bmpFromDib puts the header size into the pixel offset without judging it, so it is settled
    // here: 12, or 40 up to the DIB's length. A DIB under 4 bytes counts as size 0 and is refused.
    if (headerSize != 12 && (headerSize < 40 || headerSize > quint32(dib.size())))
        return img;
    QByteArray bmp = bmpFromDib(dib);
    if (bmp.isEmpty())
        return img;
    img.bytes = std::move(bmp);
    img.format = u"bmp"_s;
    return img;
}

} // namespace xls
