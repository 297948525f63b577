/*
 * Turns the records of one worksheet substream into a table of display text, a list of merged
 * areas and a list of placed pictures. SheetReader pulls the records in one pass and offers them
 * first to the cell decoder, then to SheetGeometry, then to the branches for merges and drawing
 * data. Cell text passes through SheetCells, which buffers a row before writing it to the table.
 * Pictures are placed after the pass, since their size depends on widths, heights and zoom that
 * may come later in the stream.
 */
#include "source/readers/xls/Biff8Sheet.h"

#include "source/readers/ReaderError.h"
#include "source/readers/xls/Biff8Records.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

// Maps a BIFF error code to the text shown in the cell; an unknown code falls back to #N/A.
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

// The cells of the sheet as their records come. Storage is lazy: the counts start at the
// format's limits and are cut to the used range at the end. A row's cells are written
// rightmost first, so that the row is allocated once at its width; a later record for the
// same cell still wins.
class SheetCells {
public:
    explicit SheetCells(WorkingTable& table) : m_table(table) {
        m_table.resize(kMaxColumns, kMaxRows);
    }

    void add(int row, int col, QString text) {
        if (col >= kMaxColumns)
            return;
        // Blank cells come through here too, so formatted but empty cells also extend the used
        // range.
        maxRow = std::max(maxRow, row);
        maxCol = std::max(maxCol, col);
        // A change of row writes out the buffered one. On the first call m_row is -1, but the
        // buffer is empty, so nothing is written to row -1.
        if (row != m_row) {
            flush();
            m_row = row;
        }
        m_cells.emplace_back(col, std::move(text));
    }
    void flush() {
        // The sort must be stable: two entries for column 3 keep their arrival order, so the later
        // one is written last and stays.
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [col, text] : m_cells)
            m_table.setCell(col, m_row, std::move(text));
        m_cells.clear();
    }

    int maxRow = -1, maxCol = -1;

private:
    WorkingTable& m_table;
    int m_row = -1;
    std::vector<std::pair<int, QString>> m_cells;
};

// Column widths, row heights and zoom: where the pictures' anchors lie in pixels.
struct SheetGeometry {
    std::vector<int> colWidth = std::vector<int>(kMaxColumns, -1); // pixels; -1 = default
    std::vector<std::pair<int, int>> rowHeights;                   // (row, pixels)
    int defaultColPx = 64, defaultRowPx = 17;
    int zoom = 100;

    // Takes a record that sets a width, a height or the zoom; false for any other.
    bool read(const Record& r) {
        switch (r.id) {
        case rec::ColInfo: {
            need(r, 10);
            const int first = le16(r.data), lastCol = le16(r.data + 2);
            const int width = le16(r.data + 4);
            const bool hidden = le16(r.data + 8) & 1;
            // The range is cut at the last column, as a record may name columns past the grid.
            // Widths are in 1/256 of a character, taken as 7 pixels: 2340 * 7 / 256 rounds to 64.
            // A hidden column gets 0, which differs from -1, the default width.
            for (int c = first; c <= lastCol && c < kMaxColumns; ++c)
                colWidth[c] = hidden ? 0 : int(std::lround(width * 7.0 / 256));
            return true;
        }
        case rec::Row: {
            need(r, 16);
            // The height is in twips, 15 to a pixel, with the top bit masked off as a flag: 255
            // twips give 17 pixels.
            const int twips = le16(r.data + 6) & 0x7FFF;
            const bool hidden = le32(r.data + 12) & 0x20;
            rowHeights.emplace_back(le16(r.data), hidden ? 0 : int(std::lround(twips / 15.0)));
            return true;
        }
        case rec::DefColWidth:
            need(r, 2);
            defaultColPx = le16(r.data) * 8;
            return true;
        case rec::StandardWidth:
            need(r, 2);
            // Writes the same default as DefColWidth, so whichever of the two records comes later
            // decides.
            defaultColPx = int(std::lround(le16(r.data) * 7.0 / 256));
            return true;
        case rec::DefaultRowHeight:
            need(r, 4);
            defaultRowPx = int(std::lround((le16(r.data + 2) & 0x7FFF) / 15.0));
            return true;
        case rec::Window2:
            if (r.size >= 14 && le16(r.data + 12) > 0)
                zoom = le16(r.data + 12);
            return true;
        case rec::Scl:
            need(r, 4);
            // The zoom is a fraction, numerator first: 3 and 4 give 75. A zero in either part
            // leaves the zoom as it was, which also avoids a division by zero.
            if (le16(r.data + 2) > 0 && le16(r.data) > 0)
                zoom = int(le16(r.data) * 100 / le16(r.data + 2));
            return true;
        default:
            return false;
        }
    }
    int rowPx(int row) const {
        // Needs rowHeights sorted, which SheetReader::read() does before placing pictures. Stored
        // heights are never negative, so the key (row, -1) sorts before an entry of that row, even
        // a hidden one of height 0.
        auto it = std::lower_bound(rowHeights.begin(), rowHeights.end(), std::make_pair(row, -1));
        return it != rowHeights.end() && it->first == row ? it->second : defaultRowPx;
    }
    int colPx(int col) const {
        return col < kMaxColumns && colWidth[col] >= 0 ? colWidth[col] : defaultColPx;
    }
};

// Reads a single sheet and is then spent, because read() moves the result out of it.
class SheetReader {
public:
    SheetReader(const Biff8Workbook& workbook, RecordStream& records)
        : m_workbook(workbook), m_records(records), m_cells(m_out.table) {}

    SheetContent read() {
        readRecords();
        // The last row is still in the buffer here. It has to reach the table before
        // clearMergedCells() looks at the cells.
        m_cells.flush();
        clearMergedCells();
        int rows = m_cells.maxRow + 1, columns = m_cells.maxCol + 1;
        // rowPx() searches by bisection, and the records need not have come in row order.
        std::sort(m_geometry.rowHeights.begin(), m_geometry.rowHeights.end());
        if (!m_drawing.isEmpty() && !m_workbook.images().empty())
            placePictures(rows, columns);
        for (ObjectPicture& o : m_objectPictures)
            place(o.anchor, o.anchor.col1, o.anchor.row1, std::move(o.image), rows, columns);
        // The trim comes last because place() may have raised both counts. With no cells and no
        // pictures they are 0, from the initial -1.
        m_out.table.resize(columns, rows);
        // m_out is a member, so without the explicit move the whole content would be copied.
        return std::move(m_out);
    }

private:
    void readRecords() {
        Record r;
        quint16 last = 0;
        // The sheet's own BOF was consumed by the caller, so depth 0 means inside the sheet. An
        // embedded chart raises it to 1 and its EOF brings it back to 0; the next EOF then ends
        // the loop.
        int depth = 0;
        while (m_records.next(r)) {
            if (r.id == rec::Bof) { // an embedded chart: skipped
                ++depth;
                continue;
            }
            if (r.id == rec::Eof) {
                if (depth-- == 0)
                    break;
                continue;
            }
            if (depth > 0)
                continue;
            // A continuation leaves `last` unchanged, so several in a row still count as parts of
            // the same drawing. STRING and IMDATA fetch their own continuations and do not rely on
            // this branch.
            if (r.id == rec::Continue) {
                if (last == rec::Drawing)
                    m_drawing.append(r.data, r.size);
                continue;
            }
            // Saved before `last` is overwritten: a bitmap counts as placed just when the record
            // directly before it was an OBJ.
            const quint16 previous = last;
            last = r.id;
            if (!cellRecord(r) && !m_geometry.read(r)) {
                if (r.id == rec::MergedCells)
                    mergedCells(r);
                else if (r.id == rec::Drawing)
                    m_drawing.append(r.data, r.size);
                else if (r.id == rec::Obj)
                    m_objectAnchor = readObjectAnchor(r.data, r.size);
                else if (r.id == rec::ImData)
                    imageData(r, previous == rec::Obj);
            }
            // A formula's text result is the STRING record that follows it, past the
            // records of shared and array formulas and data tables.
            if (r.id != rec::Formula && r.id != rec::String && r.id != rec::ShrFmla &&
                r.id != rec::Array && r.id != rec::Table)
                m_pendingRow = -1;
        }
    }

    // Takes a record of cell values; false for any other.
    bool cellRecord(const Record& r) {
        // The cell records handled here start with the row at offset 0 and the column at 2; those
        // for a single cell have the XF index at 4. need() is called before the fixed fields are
        // read.
        switch (r.id) {
        case rec::Number:
            need(r, 14);
            m_cells.add(le16(r.data), le16(r.data + 2),
                        m_workbook.render(leDouble(r.data + 6), le16(r.data + 4)));
            return true;
        case rec::Rk:
            need(r, 10);
            m_cells.add(le16(r.data), le16(r.data + 2),
                        m_workbook.render(rkValue(le32(r.data + 6)), le16(r.data + 4)));
            return true;
        case rec::MulRk: {
            need(r, 6);
            const int row = le16(r.data);
            const int first = le16(r.data + 2);
            // The record holds row and first column, then 6 bytes per cell (XF index and RK
            // value), then 2 closing bytes. A size of 18 gives (18 - 6) / 6 = 2 cells.
            const int n = (r.size - 6) / 6;
            for (int i = 0; i < n; ++i)
                m_cells.add(row, first + i,
                            m_workbook.render(rkValue(le32(r.data + 4 + 6 * i + 2)),
                                              le16(r.data + 4 + 6 * i)));
            return true;
        }
        case rec::LabelSst: {
            need(r, 10);
            const quint32 i = le32(r.data + 6);
            // Checked before the lookup, since the index comes straight from the file.
            if (i >= m_workbook.sharedStrings().size())
                damaged(u"string index out of range"_s);
            m_cells.add(le16(r.data), le16(r.data + 2),
                        m_workbook.renderText(m_workbook.sharedStrings()[i], le16(r.data + 4)));
            return true;
        }
        case rec::Label:
        case rec::RString: {
            need(r, 8);
            int pos = 6;
            const QString s = normalizeBreaks(readUnicodeString(r.data, r.size, pos, false));
            m_cells.add(le16(r.data), le16(r.data + 2), m_workbook.renderText(s, le16(r.data + 4)));
            return true;
        }
        case rec::BoolErr: {
            need(r, 8);
            // Byte 6 holds either an error code or a truth value; byte 7 tells which, nonzero
            // meaning an error.
            const quint8 v = quint8(r.data[6]);
            m_cells.add(le16(r.data), le16(r.data + 2),
                        r.data[7] ? errorText(v)
                        : v       ? m_workbook.locale().trueText
                                  : m_workbook.locale().falseText);
            return true;
        }
        case rec::Blank:
            need(r, 6);
            m_cells.add(le16(r.data), le16(r.data + 2), {});
            return true;
        case rec::MulBlank: {
            need(r, 6);
            // As in MulRk, but with 2 bytes per cell: a size of 12 gives (12 - 6) / 2 = 3 blanks.
            const int n = (r.size - 6) / 2;
            for (int i = 0; i < n; ++i)
                m_cells.add(le16(r.data), le16(r.data + 2) + i, {});
            return true;
        }
        case rec::Formula: {
            need(r, 20);
            const int row = le16(r.data), col = le16(r.data + 2), xf = le16(r.data + 4);
            const char* v = r.data + 6;
            // The 8 result bytes are a double unless the top two are 0xFF. That pattern is a NaN,
            // so no ordinary number is mistaken for it. Byte 0 then gives the kind of result and
            // byte 2 its value.
            if (quint8(v[6]) == 0xFF && quint8(v[7]) == 0xFF) {
                switch (quint8(v[0])) {
                case 0: // text: the STRING record follows
                    // The empty entry makes the cell count even if no text follows. When the text
                    // does come it is added for the same cell, and the later entry wins.
                    m_cells.add(row, col, {});
                    m_pendingRow = row;
                    m_pendingCol = col;
                    return true;
                case 1:
                    m_cells.add(row, col,
                                v[2] ? m_workbook.locale().trueText
                                     : m_workbook.locale().falseText);
                    return true;
                case 2:
                    m_cells.add(row, col, errorText(quint8(v[2])));
                    return true;
                default:
                    m_cells.add(row, col, {});
                    return true;
                }
            } else {
                m_cells.add(row, col, m_workbook.render(leDouble(v), xf));
            }
            return true;
        }
        case rec::String: {
            ContinuedReader cr;
            cr.addSegment(r.data, r.size);
            Record next;
            // peek() comes first so that the record ending the run stays in the stream for
            // readRecords(). The parts go in as separate segments, because a BIFF8 string can
            // switch character width where a new record begins.
            while (m_records.peek(next) && next.id == rec::Continue) {
                m_records.next(next);
                cr.addSegment(next.data, next.size);
            }
            const QString s = normalizeBreaks(cr.unicodeString());
            // Text with no formula waiting for it is read, to get past its continuations, and then
            // dropped.
            if (m_pendingRow >= 0) {
                m_cells.add(m_pendingRow, m_pendingCol, s);
                m_pendingRow = -1;
            }
            return true;
        }
        default:
            return false;
        }
    }

    void mergedCells(const Record& r) {
        need(r, 2);
        // The stored count is capped by what the record can hold: with 18 bytes at most (18 - 2) /
        // 8 = 2 areas are read, whatever the count says.
        const int n = std::min<int>(le16(r.data), (r.size - 2) / 8);
        for (int i = 0; i < n; ++i) {
            const char* p = r.data + 2 + 8 * i;
            SheetContent::Area a{le16(p), le16(p + 2), le16(p + 4), le16(p + 6)};
            if (a.row1 <= a.row2 && a.col1 <= a.col2 && a.col1 < kMaxColumns)
                m_out.merged.push_back({a.row1, a.row2, a.col1, std::min(a.col2, kMaxColumns - 1)});
        }
    }

    // A merged area keeps the value of its top-left cell only.
    void clearMergedCells() {
        WorkingTable& table = m_out.table;
        for (const auto& a : m_out.merged) {
            // Cutting the area to the used range keeps a merge of whole columns cheap: if the last
            // used row is 9, the loop stops there instead of at 65535.
            const int r2 = std::min(a.row2, m_cells.maxRow), c2 = std::min(a.col2, m_cells.maxCol);
            for (int r = a.row1; r <= r2; ++r)
                for (int c = a.col1; c <= c2; ++c)
                    if ((r != a.row1 || c != a.col1) && !table.cell(c, r).isEmpty())
                        table.setCell(c, r, {});
        }
    }

    // An IMDATA record with its continuations; a bitmap placed by the OBJ record just
    // before it becomes a picture of the object's top-left cell.
    void imageData(const Record& r, bool placed) {
        QByteArray data(r.data, r.size);
        Record next;
        while (m_records.peek(next) && next.id == rec::Continue) {
            m_records.next(next);
            data.append(next.data, next.size);
        }
        // The continuations have been consumed by now, so a bitmap without an anchor can be left
        // out without disturbing the record order.
        if (!placed || !m_objectAnchor)
            return;
        StoredImage img = readImageData(data);
        if (!img.format.isEmpty())
            m_objectPictures.push_back({*m_objectAnchor, std::move(img)});
        // An anchor is used up by its bitmap.
        m_objectAnchor.reset();
    }

    // Each picture of the drawing at the cell of its anchor's corner.
    void placePictures(int& rows, int& columns) {
        for (const PictureAnchor& a : readPictureAnchors(m_drawing)) {
            if (a.blip > int(m_workbook.images().size()))
                continue;
            // Blip numbers count from 1: blip 3 is images()[2].
            const StoredImage& img = m_workbook.images()[size_t(a.blip - 1)];
            if (img.format.isEmpty())
                continue;
            // Offsets are 1024ths of a column's width and 256ths of a row's height. A corner past
            // the middle moves the picture to the next cell: dx1 of 600 gives col1 + 1, while 512
            // stays. The image is copied, as several anchors may share one blip.
            place(a, a.col1 + (a.dx1 > 512 ? 1 : 0), a.row1 + (a.dy1 >= 128 ? 1 : 0), img, rows,
                  columns);
        }
    }

    // A picture at (col, row), sized by the anchored stretch of columns and rows; the
    // counts grow to hold the cells it covers.
    void place(const PictureAnchor& a, int col, int row, StoredImage img, int& rows, int& columns) {
        // The target cell is tested as well as the anchor, because the rounding in placePictures()
        // can turn column 255 into 256.
        if (a.col1 >= kMaxColumns || a.row1 >= kMaxRows || col >= kMaxColumns || row >= kMaxRows)
            return;
        const SheetGeometry& geometry = m_geometry;
        SheetContent::Picture p;
        p.col = col;
        p.row = row;
        // Rounding may have moved the start beyond the end: an anchor within column 3 that was
        // moved to 4 gets lastCol 4, not 3.
        p.lastCol = std::min(std::max(a.col2, p.col), kMaxColumns - 1);
        p.lastRow = std::min(std::max(a.row2, p.row), kMaxRows - 1);
        // Displayed size: the anchored stretch of columns and rows.
        const int c2 = std::min(a.col2, kMaxColumns - 1), r2 = std::min(a.row2, kMaxRows - 1);
        double w = 0, h = 0;
        if (c2 >= a.col1) {
            for (int c = a.col1; c <= c2 && c - a.col1 < kMaxColumns; ++c)
                w += geometry.colPx(c);
            // The sum covers whole columns, so the parts outside the anchor come off. Columns 1 to
            // 3 at 64 pixels make 192; dx1 of 512 removes 32 and dx2 of 256 removes 48, leaving
            // 112.
            w -= geometry.colPx(a.col1) * std::min(a.dx1, 1024) / 1024.0;
            w -= geometry.colPx(c2) * (1.0 - std::min(a.dx2, 1024) / 1024.0);
        }
        if (r2 >= a.row1) {
            // At most 4096 rows are summed, which bounds the work for an anchor that spans the
            // sheet.
            for (int rr = a.row1; rr <= r2 && rr - a.row1 < 4096; ++rr)
                h += geometry.rowPx(rr);
            h -= geometry.rowPx(a.row1) * std::min(a.dy1, 256) / 256.0;
            h -= geometry.rowPx(r2) * (1.0 - std::min(a.dy2, 256) / 256.0);
        }
        // Hidden columns or rows can bring the size to 0, so it is held at 1 pixel or more. At
        // zoom 75 a width of 112 becomes 84.
        p.width = std::max(1, int(std::lround(w * geometry.zoom / 100.0)));
        p.height = std::max(1, int(std::lround(h * geometry.zoom / 100.0)));
        p.image = std::move(img);
        rows = std::max(rows, p.lastRow + 1);
        columns = std::max(columns, p.lastCol + 1);
        m_out.pictures.push_back(std::move(p));
    }

    const Biff8Workbook& m_workbook;
    RecordStream& m_records;
    // Must be declared before m_cells, whose constructor takes m_out.table and resizes it; members
    // are built in the order of declaration.
    SheetContent m_out;
    SheetCells m_cells;
    SheetGeometry m_geometry;
    // The drawing's bytes from its records and their continuations, joined, since its structures
    // may run across record borders.
    QByteArray m_drawing;
    struct ObjectPicture {
        PictureAnchor anchor;
        StoredImage image;
    };
    std::optional<PictureAnchor> m_objectAnchor; // of the OBJ record read last
    std::vector<ObjectPicture> m_objectPictures;
    int m_pendingRow = -1, m_pendingCol = -1; // a formula whose text result follows in STRING
};

} // namespace

SheetContent readSheetStream(const Biff8Workbook& workbook, RecordStream& records) {
    return SheetReader(workbook, records).read();
}

} // namespace xls
