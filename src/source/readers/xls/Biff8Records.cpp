/*
 * Splits a BIFF8 stream into records and decodes the numbers and strings inside them. RecordStream
 * hands out views into the caller's byte array, which must outlive both, and ends quietly with
 * false. ContinuedReader treats several record bodies as one run of bytes: its reads go through
 * ensure(), which moves to the next segment or raises ReaderError. Add segments in stream order
 * before reading past them.
 */
#include "source/readers/xls/Biff8Records.h"

#include "source/readers/ReaderError.h"

using namespace Qt::StringLiterals;

namespace xls {
namespace {
[[noreturn]] void truncated() {
    throw ReaderError(u"Damaged Excel 97-2003 workbook: truncated record"_s);
}
} // namespace

void damaged(const QString& what) {
    throw ReaderError(u"Damaged Excel 97-2003 workbook: "_s + what);
}

void need(const Record& r, int size) {
    if (r.size < size)
        damaged(u"record 0x%1 too short"_s.arg(uint(r.id), 4, 16, QChar(u'0')));
}

QString normalizeBreaks(QString s) {
    if (!s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    // Folding everything to LF first keeps an existing CR LF from doubling: a CR LF b CR c becomes
    // a LF b LF c, then gets CR LF at both breaks.
    s.replace(u"\r\n"_s, u"\n"_s);
    s.replace(u'\r', u'\n');
    s.replace(u"\n"_s, u"\r\n"_s);
    return s;
}

double rkValue(quint32 rk) {
    double v;
    // Bit 1 selects a signed 30-bit integer, otherwise the upper 30 bits are the top of a double;
    // bit 0 divides by 100. So 0x0F gives 3 / 100 = 0.03, and 0x3FF00000 gives 1.0.
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

bool RecordStream::next(Record& r) {
    if (!peek(r))
        return false;
    // peek() has checked that header and data both fit, so this never passes the end of the
    // stream.
    m_pos += 4 + r.size;
    return true;
}

bool RecordStream::peek(Record& r) const {
    if (m_pos < 0 || m_pos + 4 > m_stream.size())
        return false;
    const char* h = m_stream.constData() + m_pos;
    const int size = le16(h + 2);
    if (m_pos + 4 + size > m_stream.size())
        return false;
    r.id = le16(h);
    r.size = size;
    r.data = h + 4;
    r.offset = m_pos;
    return true;
}

void ContinuedReader::ensure() {
    // A loop, because empty segments must be passed over too.
    while (m_seg < m_segs.size() && m_pos >= m_segs[m_seg].size) {
        ++m_seg;
        m_pos = 0;
    }
    if (m_seg >= m_segs.size())
        truncated();
}

bool ContinuedReader::atEnd() const {
    // Works on copies of the position, so asking moves nothing; trailing empty segments count as
    // the end.
    size_t s = m_seg;
    int p = m_pos;
    while (s < m_segs.size() && p >= m_segs[s].size) {
        ++s;
        p = 0;
    }
    return s >= m_segs.size();
}

quint8 ContinuedReader::u8() {
    ensure();
    return quint8(m_segs[m_seg].data[m_pos++]);
}

quint16 ContinuedReader::u16() {
    // Read byte by byte, so a value may straddle two segments.
    const quint16 lo = u8();
    return quint16(lo | (quint16(u8()) << 8));
}

quint32 ContinuedReader::u32() {
    const quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
}

void ContinuedReader::skip(quint64 n) {
    while (n > 0) {
        ensure();
        const quint64 step = qMin<quint64>(n, quint64(m_segs[m_seg].size - m_pos));
        m_pos += int(step);
        n -= step;
    }
}

QString ContinuedReader::unicodeString(bool shortCount) {
    const int cch = shortCount ? u8() : u16();
    quint8 flags = u8();
    int runs = 0;
    quint32 ext = 0;
    if (flags & 0x08)
        runs = u16();
    if (flags & 0x04)
        ext = u32();
    QString out;
    out.reserve(cch);
    int left = cch;
    while (left > 0) {
        // Must come before ensure(), which would cross the boundary silently and leave the flags
        // byte to be taken for a character. When the string ends exactly at the boundary the loop
        // is over, and no flags byte is consumed.
        if (m_seg < m_segs.size() && m_pos >= m_segs[m_seg].size) {
            // The characters go on in the next record, which begins with its own flags.
            ensure();
            flags = u8();
            continue;
        }
        ensure();
        const Seg& s = m_segs[m_seg];
        const bool wide = flags & 1;
        // A wide character cannot be split between segments: with 5 bytes left, two are taken and
        // the odd byte then raises an error.
        const int avail = (s.size - m_pos) / (wide ? 2 : 1);
        if (avail == 0)
            truncated();
        const int take = qMin(avail, left);
        const char* p = s.data + m_pos;
        if (wide) {
            const qsizetype at = out.size();
            out.resize(at + take);
            QChar* dst = out.data() + at;
            for (int i = 0; i < take; ++i)
                dst[i] = QChar(le16(p + 2 * i));
        } else {
            out.append(QLatin1StringView(p, take));
        }
        m_pos += take * (wide ? 2 : 1);
        left -= take;
    }
    // Formatting runs (4 bytes each) and extension data follow the characters and cross boundaries
    // without a flags byte.
    skip(quint64(runs) * 4 + ext);
    return out;
}

QString readUnicodeString(const char* data, int size, int& pos, bool shortCount) {
    ContinuedReader r;
    if (pos < 0 || pos > size)
        truncated();
    r.addSegment(data + pos, size - pos);
    // The reader counts from the start of the one segment.
    const QString s = r.unicodeString(shortCount);
    int used = 0;
    {
        // The reader does not expose its position, so the header is read again to work out the
        // length.
        ContinuedReader probe;
        probe.addSegment(data + pos, size - pos);
        const int cch = shortCount ? probe.u8() : probe.u16();
        const quint8 flags = probe.u8();
        used = (shortCount ? 1 : 2) + 1;
        int runs = 0;
        quint32 ext = 0;
        if (flags & 0x08) {
            runs = probe.u16();
            used += 2;
        }
        if (flags & 0x04) {
            ext = probe.u32();
            used += 4;
        }
        // Five wide characters with a 16-bit count and two runs use 2 + 1 + 2 + 10 + 8 = 23 bytes.
        used += cch * ((flags & 1) ? 2 : 1) + runs * 4 + int(ext);
    }
    pos += used;
    return s;
}

} // namespace xls
