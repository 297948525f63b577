#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <vector>

namespace xls {

// Record identifiers of the BIFF8 stream used by the reader.
namespace rec {
constexpr quint16 Formula = 0x0006, Eof = 0x000A, Filepass = 0x002F, DateMode = 0x0022,
                  Continue = 0x003C, DefColWidth = 0x0055, Obj = 0x005D, ColInfo = 0x007D,
                  BoundSheet = 0x0085, StandardWidth = 0x0099, Scl = 0x00A0, MulRk = 0x00BD,
                  MulBlank = 0x00BE, RString = 0x00D6, Xf = 0x00E0, MergedCells = 0x00E5,
                  DrawingGroup = 0x00EB, Drawing = 0x00EC, Sst = 0x00FC, LabelSst = 0x00FD,
                  Blank = 0x0201, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205,
                  String = 0x0207, Row = 0x0208, DefaultRowHeight = 0x0225, Window2 = 0x023E,
                  Rk = 0x027E, Format = 0x041E, Bof = 0x0809, Array = 0x0221, Table = 0x0236,
                  ShrFmla = 0x04BC, ImData = 0x007F;
}

inline quint16 le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
inline quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
inline double leDouble(const char* p) {
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}
// A number stored in the 30-bit RK form.
double rkValue(quint32 rk);

// One record of the stream: its identifier and a view of its data.
struct Record {
    quint16 id = 0;
    const char* data = nullptr;
    int size = 0;
    qsizetype offset = 0; // of the record header in the stream
};

// Bad data in a record: raises ReaderError("Damaged Excel 97-2003 workbook: " + what).
[[noreturn]] void damaged(const QString& what);
// Raises damaged() when the record holds fewer than `size` bytes.
void need(const Record& r, int size);
// Line breaks inside a cell become CR LF.
QString normalizeBreaks(QString s);

// Walks the records of a stream from an offset; stops at the end or at a truncated record.
class RecordStream {
public:
    RecordStream(const QByteArray& stream, qsizetype offset) : m_stream(stream), m_pos(offset) {}
    bool next(Record& r);
    // The record after the current one, without moving.
    bool peek(Record& r) const;

private:
    const QByteArray& m_stream;
    qsizetype m_pos;
};

// Reads fields of a record that continues in CONTINUE records: the strings of the SST,
// STRING and the like, where a character run broken by a record boundary resumes with a
// fresh flags byte. Every read is bounds-checked; running out of data raises ReaderError.
class ContinuedReader {
public:
    void addSegment(const char* data, int size) { m_segs.push_back({data, size}); }
    bool atEnd() const;
    quint8 u8();
    quint16 u16();
    quint32 u32();
    void skip(quint64 n);
    // A string with a 16-bit (BIFF8 XLUnicodeString) or an 8-bit character count.
    QString unicodeString(bool shortCount = false);

private:
    struct Seg {
        const char* data;
        int size;
    };
    void ensure();
    std::vector<Seg> m_segs;
    size_t m_seg = 0;
    int m_pos = 0;
};

// The same string forms read from one record's data at `pos`, advancing it; out of range
// raises ReaderError.
QString readUnicodeString(const char* data, int size, int& pos, bool shortCount);

} // namespace xls
