/*
 * Builds a zip archive in a byte buffer. Both public add methods prepare the data and its checksum
 * and pass them to add, which appends a local header and the data to m_data and records an Entry.
 * finish works on a copy of that buffer, adding one directory record for each entry and then the
 * end record, so the entries must be added before it is called.
 */
#include "xlsx/ZipWriter.h"

#include <QtEndian>
#include <zlib.h>

namespace {

// Writes the low byte first whatever the host's byte order, as zip requires.
void put16(QByteArray& b, quint16 v) {
    b += char(v & 0xff);
    b += char(v >> 8);
}
void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

} // namespace

void ZipWriter::add(const QString& name, quint16 method, quint32 crc, const QByteArray& data,
                    quint32 size) {
    // The offset is the buffer's size before the header is written, which makes it the start of
    // this entry's local header.
    Entry e{name.toUtf8(), method, crc, quint32(data.size()), size, quint32(m_data.size())};
    put32(m_data, 0x04034b50);
    put16(m_data, 20);
    put16(m_data, 0x0800); // UTF-8 names
    put16(m_data, method);
    put32(m_data, 0); // time, date
    put32(m_data, crc);
    put32(m_data, e.compressedSize);
    put32(m_data, size);
    put16(m_data, quint16(e.name.size()));
    put16(m_data, 0);
    m_data += e.name;
    m_data += data;
    m_entries.push_back(e);
}

void ZipWriter::addStored(const QString& name, const QByteArray& data) {
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    add(name, 0, crc, data, quint32(data.size()));
}

void ZipWriter::addDeflatedFill(const QString& name, const QByteArray& prefix, char filler,
                                qint64 inflated, qint64 declared) {
    // Full flushes make every block independent of the ones before, so one compressed
    // chunk of filler can be repeated without compressing gigabytes.
    constexpr qint64 kChunk = 1 << 20;
    z_stream z{};
    // Negative window bits give a raw deflate stream without the zlib header, the form zip entries
    // hold.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    auto deflateSome = [&z](const QByteArray& in, int flush) {
        // The bound plus some spare room for the flush marker lets a single deflate call take the
        // whole input.
        QByteArray out(int(deflateBound(&z, uLong(in.size())) + 64), Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(out.size() - int(z.avail_out));
        return out;
    };
    const QByteArray fill(int(kChunk), filler);
    QByteArray data = deflateSome(prefix, Z_FULL_FLUSH);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(prefix.constData()), uInt(prefix.size()));
    const uLong fillCrc =
        crc32(0, reinterpret_cast<const Bytef*>(fill.constData()), uInt(fill.size()));
    qint64 left = inflated - prefix.size();
    QByteArray repeated;
    for (; left >= kChunk; left -= kChunk) {
        if (repeated.isEmpty())
            repeated = deflateSome(fill, Z_FULL_FLUSH); // same bytes every time from here on
        data += repeated;
        // Extends the checksum by the length of the chunk without reading its bytes again.
        crc = crc32_combine(crc, fillCrc, kChunk);
    }
    // For 2 GiB and a short prefix the loop adds 2047 chunks, and the tail is 1 MiB less the
    // prefix. Even an empty tail must be compressed, since Z_FINISH writes the closing block.
    const QByteArray tail(int(left), filler);
    data += deflateSome(tail, Z_FINISH);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size()));
    deflateEnd(&z);
    // The declared size goes into both the local header and the directory, while the checksum
    // still covers the true content.
    add(name, 8, quint32(crc), data, quint32(declared < 0 ? inflated : declared));
}

QByteArray ZipWriter::finish() const {
    QByteArray out = m_data;
    const quint32 dirStart = quint32(out.size());
    for (const Entry& e : m_entries) {
        put32(out, 0x02014b50);
        put16(out, 20);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, e.method);
        put32(out, 0);
        put32(out, e.crc);
        put32(out, e.compressedSize);
        put32(out, e.size);
        put16(out, quint16(e.name.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, e.offset);
        out += e.name;
    }
    // Must be measured before the end record is appended, as that record is not part of the
    // directory.
    const quint32 dirSize = quint32(out.size()) - dirStart;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, dirSize);
    put32(out, dirStart);
    put16(out, 0);
    return out;
}
