/*
 * Opens an OLE compound file held in memory and returns its named streams as contiguous bytes. The
 * constructor loads the tables in the order they depend on each other: header, DIFAT, FAT,
 * directory, mini stream, mini FAT. After that stream() finds a directory entry, has chain() list
 * its sectors and readChain() join them. Sizes and sector numbers from the file are checked before
 * use, and a bad one ends in a ReaderError.
 */
#include "source/readers/xls/CompoundFile.h"

#include "source/readers/ReaderError.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Ids above this are reserved markers, not sectors.
constexpr quint32 kMaxRegSect = 0xFFFFFFFA;

[[noreturn]] void fail(const QString& what) {
    throw ReaderError(u"Damaged Excel 97-2003 workbook: "_s + what);
}

quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

} // namespace

CompoundFile::CompoundFile(QByteArray bytes) : m_bytes(std::move(bytes)) {
    static const char signature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                                      char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
    if (m_bytes.size() < 512 || memcmp(m_bytes.constData(), signature, 8) != 0)
        throw ReaderError(u"Not an Excel 97-2003 workbook (no compound file header)"_s);
    const char* h = m_bytes.constData();
    const quint16 shift = u16(h + 30);
    const quint16 miniShift = u16(h + 32);
    // The sizes are powers of two: 9 or 12 gives sectors of 512 or 4096 bytes, and 6 gives mini
    // sectors of 64. 0xFFFE is the little-endian mark.
    if ((shift != 9 && shift != 12) || miniShift != 6 || u16(h + 28) != 0xFFFE)
        fail(u"unsupported sector size"_s);
    m_sectorSize = 1 << shift;
    // The header occupies the first sector; a partial last sector is tolerated by padding
    // it with zeros, so that every sector below the count is whole.
    if (const qsizetype rest = m_bytes.size() % m_sectorSize)
        m_bytes.append(QByteArray(m_sectorSize - rest, '\0'));
    // Fetched again because the padding may have moved the buffer.
    h = m_bytes.constData();
    // The header's sector is not counted: 2560 bytes in sectors of 512 give 5 - 1 = 4, with ids 0
    // to 3.
    m_sectorCount = m_bytes.size() < m_sectorSize ? 0 : quint32(m_bytes.size() / m_sectorSize - 1);
    const quint32 fatSectors = u32(h + 44);
    const quint32 dirStart = u32(h + 48);
    m_miniCutoff = u32(h + 56);
    const quint32 miniFatStart = u32(h + 60);
    const quint32 miniFatSectors = u32(h + 64);
    quint32 difatSector = u32(h + 68);
    const quint32 difatSectors = u32(h + 72);
    // Tested before the counts are used to reserve memory.
    if (fatSectors > m_sectorCount || difatSectors > m_sectorCount ||
        miniFatSectors > m_sectorCount)
        fail(u"sector counts exceed the file"_s);

    // DIFAT: 109 entries in the header, then a chain of DIFAT sectors.
    std::vector<quint32> fatIds;
    fatIds.reserve(fatSectors);
    for (int i = 0; i < 109 && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(u32(h + 76 + 4 * i));
    const int perSector = m_sectorSize / 4;
    // Marks the DIFAT sectors visited, so that a chain leading back to itself fails instead of
    // looping.
    std::vector<bool> seenDifat(m_sectorCount, false);
    while (fatIds.size() < fatSectors) {
        if (difatSector >= m_sectorCount || seenDifat[difatSector])
            fail(u"broken DIFAT chain"_s);
        seenDifat[difatSector] = true;
        const char* s = sector(difatSector);
        // The last slot of a DIFAT sector is the id of the next one: a 512-byte sector has 128
        // slots, of which 127 name FAT sectors.
        for (int i = 0; i < perSector - 1 && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(u32(s + 4 * i));
        difatSector = u32(s + 4 * (perSector - 1));
    }
    m_fat.reserve(size_t(fatSectors) * perSector);
    // The FAT sectors are joined in DIFAT order, so m_fat[id] is the sector that follows id in its
    // chain.
    for (quint32 id : fatIds) {
        if (id >= m_sectorCount)
            fail(u"FAT sector out of range"_s);
        const char* s = sector(id);
        for (int i = 0; i < perSector; ++i)
            m_fat.push_back(u32(s + 4 * i));
    }

    // Directory.
    const auto dirSectors = chain(dirStart, m_fat, quint64(m_bytes.size()), "directory");
    const QByteArray dir =
        readChain(dirSectors, m_sectorSize, quint64(dirSectors.size()) * m_sectorSize, nullptr);
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        const char* e = dir.constData() + off;
        Entry entry;
        entry.type = quint8(e[66]);
        // The length is in bytes and includes the closing zero: 10 bytes give 10 / 2 - 1 = 4
        // characters. It is capped at the 64 bytes of the field.
        const int nameBytes = qMin<int>(u16(e + 64), 64);
        const int chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
        entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), chars);
        entry.start = u32(e + 116);
        entry.size = u32(e + 120);
        // The upper half of the size is taken just with 4096-byte sectors; with 512-byte ones it
        // is ignored.
        if (m_sectorSize == 4096)
            entry.size |= quint64(u32(e + 124)) << 32;
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty() || m_entries.front().type != 5)
        fail(u"no root entry"_s);

    // Mini stream (held by the root entry) and its allocation table.
    const Entry& root = m_entries.front();
    // Bounds the memory that readChain() reserves for the mini stream.
    if (root.size > quint64(m_bytes.size()))
        fail(u"mini stream larger than the file"_s);
    if (root.size > 0) {
        const auto miniSectors = chain(root.start, m_fat, root.size, "mini stream");
        m_miniStream = readChain(miniSectors, m_sectorSize, root.size, nullptr);
    }
    if (miniFatSectors > 0) {
        // The mini FAT lies in ordinary sectors, so its own chain is followed through m_fat.
        const auto ids =
            chain(miniFatStart, m_fat, quint64(miniFatSectors) * m_sectorSize, "mini FAT");
        for (quint32 id : ids) {
            const char* s = sector(id);
            for (int i = 0; i < perSector; ++i)
                m_miniFat.push_back(u32(s + 4 * i));
        }
    }
}

// Sector 0 starts right after the header's sector, hence the + 1. There is no range check here:
// the id must be below m_sectorCount.
const char* CompoundFile::sector(quint32 id) const {
    return m_bytes.constData() + (quint64(id) + 1) * m_sectorSize;
}

// Follows a chain through `table`; refuses ids out of range, cycles and chains longer than
// needed for `limit` bytes (sectors of the table's own size).
std::vector<quint32> CompoundFile::chain(quint32 start, const std::vector<quint32>& table,
                                         quint64 limit, const char* what) const {
    // The table is recognised by its address, so callers must pass m_miniFat itself and not a
    // copy.
    const bool mini = &table == &m_miniFat;
    const quint64 unit = mini ? 64 : quint64(m_sectorSize);
    const quint64 available = mini ? quint64(m_miniStream.size()) / 64 : m_sectorCount;
    // Rounds up to whole sectors: 1000 bytes in units of 512 allow 2.
    const quint64 maxLength = qMin<quint64>(available, (limit + unit - 1) / unit);
    std::vector<quint32> out;
    // Its size is the smaller of the table and the sectors present, so the one test against
    // seen.size() guards both table[id] and the later data access.
    std::vector<bool> seen(size_t(qMin<quint64>(available, table.size())), false);
    quint32 id = start;
    while (id != kEndOfChain) {
        if (id > kMaxRegSect || id >= seen.size())
            fail(QString::fromLatin1(what) + u": sector out of range"_s);
        if (seen[id])
            fail(QString::fromLatin1(what) + u": cyclic sector chain"_s);
        if (out.size() >= maxLength)
            fail(QString::fromLatin1(what) + u": sector chain longer than its size"_s);
        seen[id] = true;
        out.push_back(id);
        id = table[id];
    }
    return out;
}

QByteArray CompoundFile::readChain(const std::vector<quint32>& sectors, int sectorSize,
                                   quint64 size, const QByteArray* base) const {
    // Ensures that the loop can deliver the full size, as a chain may also end too early.
    if (quint64(sectors.size()) * quint64(sectorSize) < size)
        fail(u"stream shorter than its size"_s);
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 id : sectors) {
        if (quint64(out.size()) >= size)
            break;
        // The last sector may be used in part: 1000 bytes are taken as 512 and then 488.
        const qsizetype want =
            qsizetype(qMin<quint64>(quint64(sectorSize), size - quint64(out.size())));
        if (base) {
            // Positions in the mini stream have no header to skip: mini sector 3 starts at byte
            // 192. The ids must come from chain(), which holds them below the number of whole mini
            // sectors.
            out.append(base->constData() + qsizetype(id) * sectorSize, want);
        } else {
            const qsizetype off = (qsizetype(id) + 1) * sectorSize;
            if (off + want > m_bytes.size())
                fail(u"truncated file"_s);
            out.append(m_bytes.constData() + off, want);
        }
    }
    return out;
}

const CompoundFile::Entry* CompoundFile::find(const QString& name) const {
    // Type 2 marks a stream, so storages and the root are passed over. The directory is searched
    // as a flat list and the first match is taken, wherever it sits in the tree.
    for (const Entry& e : m_entries)
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool CompoundFile::hasStream(const QString& name) const {
    return find(name) != nullptr;
}

std::optional<QByteArray> CompoundFile::stream(const QString& name) const {
    const Entry* e = find(name);
    if (!e)
        return std::nullopt;
    // An empty stream exists but may have no valid start sector, so it is answered without
    // following a chain. A missing stream gives nullopt instead.
    if (e->size == 0)
        return QByteArray();
    if (e->size > quint64(m_bytes.size()))
        fail(u"stream larger than the file"_s);
    // The size decides where the data lies: with a cutoff of 4096, a stream of 4095 bytes is in
    // the mini stream and one of 4096 in ordinary sectors.
    if (e->size < m_miniCutoff) {
        const auto ids = chain(e->start, m_miniFat, e->size, "mini stream chain");
        return readChain(ids, 64, e->size, &m_miniStream);
    }
    const auto ids = chain(e->start, m_fat, e->size, "stream chain");
    return readChain(ids, m_sectorSize, e->size, nullptr);
}

} // namespace xls
