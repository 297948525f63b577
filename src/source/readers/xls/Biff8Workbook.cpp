/*
 * Parses the workbook-wide part of a BIFF8 stream once, then uses it to turn cell values into text
 * for sheets read later. The constructor walks the globals and collects sheet positions, number
 * formats, shared strings and pictures. readSheet() jumps to a stored position and hands the
 * record stream to readSheetStream(), which calls back into render() and renderText(). Number
 * formats are built on first use and kept.
 */
#include "source/readers/xls/Biff8Workbook.h"

#include "source/readers/ReaderError.h"
#include "source/readers/xls/Biff8Records.h"
#include "source/readers/xls/Biff8Sheet.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xls {

// The locale is held by reference, so the caller must keep it alive as long as the workbook.
Biff8Workbook::Biff8Workbook(QByteArray stream, const FormatLocale& locale)
    : m_stream(std::move(stream)), m_locale(locale),
      m_general(std::make_unique<NumberFormat>(u"General"_s)) {
    RecordStream rs(m_stream, 0);
    Record r;
    if (!rs.next(r) || r.id != rec::Bof || r.size < 4)
        throw ReaderError(u"Not an Excel 97-2003 workbook (no BIFF8 workbook stream)"_s);
    if (le16(r.data) != 0x0600)
        throw ReaderError(
            u"Not an Excel 97-2003 workbook (BIFF version 0x%1 is not supported)"_s.arg(
                uint(le16(r.data)), 4, 16, QChar(u'0')));
    if (le16(r.data + 2) != 0x0005)
        damaged(u"the workbook globals are missing"_s);

    QByteArray drawingGroup;
    quint16 last = 0;
    // Kept in segments rather than joined, because a string split between records can go on with a
    // different character width.
    ContinuedReader sst;
    bool inSst = false;
    while (rs.next(r)) {
        if (r.id == rec::Eof)
            break;
        if (r.id == rec::Continue) {
            if (inSst)
                sst.addSegment(r.data, r.size);
            else if (last == rec::DrawingGroup)
                drawingGroup.append(r.data, r.size);
            continue;
        }
        // Reached just for records other than CONTINUE, so a run of several continuations still
        // belongs to the SST before it.
        inSst = false;
        last = r.id;
        switch (r.id) {
        case rec::Filepass:
            throw ReaderError(u"The workbook is password-protected and cannot be read"_s);
        case rec::DateMode:
            need(r, 2);
            m_1904 = le16(r.data) == 1;
            break;
        case rec::BoundSheet: {
            need(r, 8);
            int pos = 6;
            Sheet s{readUnicodeString(r.data, r.size, pos, true), le32(r.data), quint8(r.data[5])};
            m_sheets.push_back(std::move(s));
            break;
        }
        case rec::Xf:
            need(r, 4);
            // The position in this list is the XF index that cell records refer to, so nothing may
            // be left out or reordered.
            m_xfFormat.push_back(le16(r.data + 2));
            break;
        case rec::Format: {
            need(r, 5);
            int pos = 2;
            m_formatCodes.emplace_back(le16(r.data), readUnicodeString(r.data, r.size, pos, false));
            break;
        }
        case rec::Sst:
            need(r, 8);
            // The first 8 bytes are counts, which are not used: the strings are read until the
            // data ends.
            sst.addSegment(r.data + 8, r.size - 8);
            inSst = true;
            break;
        case rec::DrawingGroup:
            drawingGroup.append(r.data, r.size);
            break;
        default:
            break;
        }
    }
    // The shared strings, read after all their CONTINUE parts are known.
    while (!sst.atEnd())
        m_sst.push_back(normalizeBreaks(sst.unicodeString()));
    if (!drawingGroup.isEmpty())
        m_images = readPictureStore(drawingGroup);
    // Sized like m_xfFormat, so the one range check in formatOfXf() covers both vectors.
    m_xfCache.assign(m_xfFormat.size(), nullptr);
}

Biff8Workbook::~Biff8Workbook() = default;

QStringList Biff8Workbook::sheetNames() const {
    QStringList out;
    for (const Sheet& s : m_sheets)
        out << s.name;
    return out;
}

// Looks in the XF cache, then among the formats already built for the same id, and builds one as a
// last step. XFs 5 and 9 with the same format id thus share a NumberFormat. Both caches change
// inside a const method without a lock, so calls on one workbook must not run in parallel.
const NumberFormat& Biff8Workbook::formatOfXf(int xf) const {
    if (xf < 0 || xf >= int(m_xfCache.size()))
        return *m_general;
    if (const NumberFormat* f = m_xfCache[xf])
        return *f;
    const int id = m_xfFormat[xf];
    const NumberFormat* found = nullptr;
    for (const auto& [fid, f] : m_formats)
        if (fid == id) {
            found = f.get();
            break;
        }
    if (!found) {
        QString code;
        for (const auto& [fid, c] : m_formatCodes)
            if (fid == id)
                code = c; // the last definition wins
        // A FORMAT record goes before the built-in code for its id, and General is the fallback
        // when neither gives a code.
        if (code.isEmpty())
            code = builtinFormatCode(id, m_locale);
        if (code.isEmpty())
            code = u"General"_s;
        m_formats.emplace_back(id, std::make_unique<NumberFormat>(code, m_locale));
        found = m_formats.back().second.get();
    }
    // The pointer stays valid when m_formats grows, because the vector moves the unique_ptrs and
    // not the formats they own.
    m_xfCache[xf] = found;
    return *found;
}

QString Biff8Workbook::render(double value, int xf) const {
    return formatOfXf(xf).format(value, m_1904, m_locale);
}

QString Biff8Workbook::renderText(const QString& text, int xf) const {
    return formatOfXf(xf).formatText(text);
}

SheetContent Biff8Workbook::readSheet(int index) const {
    // The index follows the order of sheetNames(); the message counts from 1.
    if (index < 0 || index >= int(m_sheets.size()))
        throw ReaderError(u"The workbook has no sheet %1"_s.arg(index + 1));
    const Sheet& sheet = m_sheets[index];
    if (sheet.offset >= quint32(m_stream.size()))
        damaged(u"sheet position outside the stream"_s);
    RecordStream rs(m_stream, qsizetype(sheet.offset));
    Record r;
    // Consumes the sheet's BOF, as readSheetStream() expects to start at the record after it.
    if (!rs.next(r) || r.id != rec::Bof)
        damaged(u"sheet \"%1\" not found"_s.arg(sheet.name));
    return readSheetStream(*this, rs);
}

} // namespace xls
