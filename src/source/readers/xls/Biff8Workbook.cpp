#include "source/readers/xls/Biff8Workbook.h"

#include "source/readers/ReaderError.h"
#include "source/readers/xls/Biff8Records.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

[[noreturn]] void damaged(const QString& what) {
    throw ReaderError(u"Damaged Excel 97-2003 workbook: "_s + what);
}

void need(const Record& r, int size) {
    if (r.size < size)
        damaged(u"record 0x%1 too short"_s.arg(uint(r.id), 4, 16, QChar(u'0')));
}

// Line breaks inside a cell become CR LF.
QString normalizeBreaks(QString s) {
    if (!s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    s.replace(u"\r\n"_s, u"\n"_s);
    s.replace(u'\r', u'\n');
    s.replace(u"\n"_s, u"\r\n"_s);
    return s;
}

QString errorText(quint8 code) {
    switch (code) {
    case 0x00:
        return u"#NULL!"_s;
    case 0x07:
        return u"#DIV/0!"_s;
    case 0x0F:
        return u"#VALUE!"_s;
    case 0x17:
        return u"#REF!"_s;
    case 0x1D:
        return u"#NAME?"_s;
    case 0x24:
        return u"#NUM!"_s;
    case 0x2A:
        return u"#N/A"_s;
    default:
        return u"#N/A"_s;
    }
}

} // namespace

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
    m_xfCache.assign(m_xfFormat.size(), nullptr);
}

Biff8Workbook::~Biff8Workbook() = default;

QStringList Biff8Workbook::sheetNames() const {
    QStringList out;
    for (const Sheet& s : m_sheets)
        out << s.name;
    return out;
}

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
        if (code.isEmpty())
            code = builtinFormatCode(id, m_locale);
        if (code.isEmpty())
            code = u"General"_s;
        m_formats.emplace_back(id, std::make_unique<NumberFormat>(code, m_locale));
        found = m_formats.back().second.get();
    }
    m_xfCache[xf] = found;
    return *found;
}

QString Biff8Workbook::render(double value, int xf) const {
    return formatOfXf(xf).format(value, m_1904, m_locale);
}

SheetContent Biff8Workbook::readSheet(int index) const {
    SheetContent out;
    if (index < 0 || index >= int(m_sheets.size()))
        throw ReaderError(u"The workbook has no sheet %1"_s.arg(index + 1));
    const Sheet& sheet = m_sheets[index];
    if (sheet.offset >= quint32(m_stream.size()))
        damaged(u"sheet position outside the stream"_s);
    RecordStream rs(m_stream, qsizetype(sheet.offset));
    Record r;
    if (!rs.next(r) || r.id != rec::Bof)
        damaged(u"sheet \"%1\" not found"_s.arg(sheet.name));

    // Storage is lazy: the counts start at the format's limits and shrink at the end.
    WorkingTable& table = out.table;
    table.resize(kMaxColumns, kMaxRows);
    int maxRow = -1, maxCol = -1;
    // A row's cells are written rightmost first, so that the row is allocated once at its
    // width; a later record for the same cell still wins.
    int bufferedRow = -1;
    std::vector<std::pair<int, QString>> rowCells;
    auto flush = [&] {
        std::stable_sort(rowCells.begin(), rowCells.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [col, text] : rowCells)
            table.setCell(col, bufferedRow, std::move(text));
        rowCells.clear();
    };
    auto add = [&](int row, int col, QString text) {
        if (col >= kMaxColumns)
            return;
        maxRow = std::max(maxRow, row);
        maxCol = std::max(maxCol, col);
        if (row != bufferedRow) {
            flush();
            bufferedRow = row;
        }
        rowCells.emplace_back(col, std::move(text));
    };
    std::vector<int> colWidth(kMaxColumns, -1);  // pixels; -1 = default
    std::vector<std::pair<int, int>> rowHeights; // (row, pixels)
    int defaultColPx = 64, defaultRowPx = 17;
    int zoom = 100;
    QByteArray drawing;
    quint16 last = 0;
    int pendingRow = -1, pendingCol = -1; // formula whose text result follows in STRING
    int depth = 0;

    while (rs.next(r)) {
        if (r.id == rec::Bof) {
            ++depth;
            continue;
        } // an embedded chart: skipped
        if (r.id == rec::Eof) {
            if (depth-- == 0)
                break;
            continue;
        }
        if (depth > 0)
            continue;
        if (r.id == rec::Continue) {
            if (last == rec::Drawing)
                drawing.append(r.data, r.size);
            continue;
        }
        last = r.id;
        switch (r.id) {
        case rec::Number:
            need(r, 14);
            add(le16(r.data), le16(r.data + 2), render(leDouble(r.data + 6), le16(r.data + 4)));
            break;
        case rec::Rk:
            need(r, 10);
            add(le16(r.data), le16(r.data + 2),
                render(rkValue(le32(r.data + 6)), le16(r.data + 4)));
            break;
        case rec::MulRk: {
            need(r, 6);
            const int row = le16(r.data);
            const int first = le16(r.data + 2);
            const int n = (r.size - 6) / 6;
            for (int i = 0; i < n; ++i)
                add(row, first + i,
                    render(rkValue(le32(r.data + 4 + 6 * i + 2)), le16(r.data + 4 + 6 * i)));
            break;
        }
        case rec::LabelSst: {
            need(r, 10);
            const quint32 i = le32(r.data + 6);
            if (i >= m_sst.size())
                damaged(u"string index out of range"_s);
            add(le16(r.data), le16(r.data + 2), formatOfXf(le16(r.data + 4)).formatText(m_sst[i]));
            break;
        }
        case rec::Label:
        case rec::RString: {
            need(r, 8);
            int pos = 6;
            const QString s = normalizeBreaks(readUnicodeString(r.data, r.size, pos, false));
            add(le16(r.data), le16(r.data + 2), formatOfXf(le16(r.data + 4)).formatText(s));
            break;
        }
        case rec::BoolErr: {
            need(r, 8);
            const quint8 v = quint8(r.data[6]);
            add(le16(r.data), le16(r.data + 2),
                r.data[7] ? errorText(v)
                : v       ? m_locale.trueText
                          : m_locale.falseText);
            break;
        }
        case rec::Blank:
            need(r, 6);
            add(le16(r.data), le16(r.data + 2), {});
            break;
        case rec::MulBlank: {
            need(r, 6);
            const int n = (r.size - 6) / 2;
            for (int i = 0; i < n; ++i)
                add(le16(r.data), le16(r.data + 2) + i, {});
            break;
        }
        case rec::Formula: {
            need(r, 20);
            const int row = le16(r.data), col = le16(r.data + 2), xf = le16(r.data + 4);
            const char* v = r.data + 6;
            if (quint8(v[6]) == 0xFF && quint8(v[7]) == 0xFF) {
                switch (quint8(v[0])) {
                case 0: // text: the STRING record follows
                    add(row, col, {});
                    pendingRow = row;
                    pendingCol = col;
                    break;
                case 1:
                    add(row, col, v[2] ? m_locale.trueText : m_locale.falseText);
                    break;
                case 2:
                    add(row, col, errorText(quint8(v[2])));
                    break;
                default:
                    add(row, col, {});
                    break;
                }
            } else {
                add(row, col, render(leDouble(v), xf));
            }
            break;
        }
        case rec::String: {
            ContinuedReader cr;
            cr.addSegment(r.data, r.size);
            Record next;
            while (rs.peek(next) && next.id == rec::Continue) {
                rs.next(next);
                cr.addSegment(next.data, next.size);
            }
            const QString s = normalizeBreaks(cr.unicodeString());
            if (pendingRow >= 0) {
                add(pendingRow, pendingCol, s);
                pendingRow = -1;
            }
            break;
        }
        case rec::MergedCells: {
            need(r, 2);
            const int n = std::min<int>(le16(r.data), (r.size - 2) / 8);
            for (int i = 0; i < n; ++i) {
                const char* p = r.data + 2 + 8 * i;
                SheetContent::Area a{le16(p), le16(p + 2), le16(p + 4), le16(p + 6)};
                if (a.row1 <= a.row2 && a.col1 <= a.col2 && a.col1 < kMaxColumns)
                    out.merged.push_back(
                        {a.row1, a.row2, a.col1, std::min(a.col2, kMaxColumns - 1)});
            }
            break;
        }
        case rec::ColInfo: {
            need(r, 10);
            const int first = le16(r.data), lastCol = le16(r.data + 2);
            const int width = le16(r.data + 4);
            const bool hidden = le16(r.data + 8) & 1;
            for (int c = first; c <= lastCol && c < kMaxColumns; ++c)
                colWidth[c] = hidden ? 0 : int(std::lround(width * 7.0 / 256));
            break;
        }
        case rec::Row: {
            need(r, 16);
            const int twips = le16(r.data + 6) & 0x7FFF;
            const bool hidden = le32(r.data + 12) & 0x20;
            rowHeights.emplace_back(le16(r.data), hidden ? 0 : int(std::lround(twips / 15.0)));
            break;
        }
        case rec::DefColWidth:
            need(r, 2);
            defaultColPx = le16(r.data) * 8;
            break;
        case rec::StandardWidth:
            need(r, 2);
            defaultColPx = int(std::lround(le16(r.data) * 7.0 / 256));
            break;
        case rec::DefaultRowHeight:
            need(r, 4);
            defaultRowPx = int(std::lround((le16(r.data + 2) & 0x7FFF) / 15.0));
            break;
        case rec::Window2:
            if (r.size >= 14 && le16(r.data + 12) > 0)
                zoom = le16(r.data + 12);
            break;
        case rec::Scl:
            need(r, 4);
            if (le16(r.data + 2) > 0 && le16(r.data) > 0)
                zoom = int(le16(r.data) * 100 / le16(r.data + 2));
            break;
        case rec::Drawing:
            drawing.append(r.data, r.size);
            break;
        default:
            break;
        }
        if (r.id != rec::Formula && r.id != rec::String && r.id != 0x04BC /*SHRFMLA*/ &&
            r.id != 0x0221 /*ARRAY*/ && r.id != 0x0236 /*TABLE*/)
            pendingRow = -1;
    }
    flush();
    int rows = maxRow + 1, columns = maxCol + 1;
    // A merged area keeps the value of its top-left cell only.
    for (const auto& a : out.merged) {
        const int r2 = std::min(a.row2, maxRow), c2 = std::min(a.col2, maxCol);
        for (int r = a.row1; r <= r2; ++r)
            for (int c = a.col1; c <= c2; ++c)
                if ((r != a.row1 || c != a.col1) && !table.cell(c, r).isEmpty())
                    table.setCell(c, r, {});
    }

    if (!drawing.isEmpty() && !m_images.empty()) {
        std::sort(rowHeights.begin(), rowHeights.end());
        auto rowPx = [&](int row) {
            auto it =
                std::lower_bound(rowHeights.begin(), rowHeights.end(), std::make_pair(row, -1));
            return it != rowHeights.end() && it->first == row ? it->second : defaultRowPx;
        };
        auto colPx = [&](int col) {
            return col < kMaxColumns && colWidth[col] >= 0 ? colWidth[col] : defaultColPx;
        };
        for (const PictureAnchor& a : readPictureAnchors(drawing)) {
            if (a.blip > int(m_images.size()))
                continue;
            const StoredImage& img = m_images[size_t(a.blip - 1)];
            if (img.format.isEmpty() || a.col1 >= kMaxColumns || a.row1 >= kMaxRows)
                continue;
            SheetContent::Picture p;
            p.col = a.col1 + (a.dx1 > 512 ? 1 : 0);
            p.row = a.row1 + (a.dy1 >= 128 ? 1 : 0);
            p.lastCol = std::min(std::max(a.col2, p.col), kMaxColumns - 1);
            p.lastRow = std::min(std::max(a.row2, p.row), kMaxRows - 1);
            if (p.col >= kMaxColumns || p.row >= kMaxRows)
                continue;
            // Displayed size: the anchored stretch of columns and rows.
            const int c2 = std::min(a.col2, kMaxColumns - 1), r2 = std::min(a.row2, kMaxRows - 1);
            double w = 0, h = 0;
            if (c2 >= a.col1) {
                for (int c = a.col1; c <= c2 && c - a.col1 < kMaxColumns; ++c)
                    w += colPx(c);
                w -= colPx(a.col1) * std::min(a.dx1, 1024) / 1024.0;
                w -= colPx(c2) * (1.0 - std::min(a.dx2, 1024) / 1024.0);
            }
            if (r2 >= a.row1) {
                for (int rr = a.row1; rr <= r2 && rr - a.row1 < 4096; ++rr)
                    h += rowPx(rr);
                h -= rowPx(a.row1) * std::min(a.dy1, 256) / 256.0;
                h -= rowPx(r2) * (1.0 - std::min(a.dy2, 256) / 256.0);
            }
            p.width = std::max(1, int(std::lround(w * zoom / 100.0)));
            p.height = std::max(1, int(std::lround(h * zoom / 100.0)));
            p.image = img;
            rows = std::max(rows, p.lastRow + 1);
            columns = std::max(columns, p.lastCol + 1);
            out.pictures.push_back(std::move(p));
        }
    }
    table.resize(columns, rows);
    return out;
}

} // namespace xls
