/*
 * Loads the active sheet of an XLSX package into a table. loadBytes follows the relationships from
 * the package to the workbook and on to the styles, shared strings and sheet; styles and strings
 * come first because the sheet's cells are turned into text while they stream by. SheetPart
 * gathers the cells of one row in a buffer, flushRow passes the row to the table at its sheet
 * position, and placeUsedRange, called after the parse, cuts the table down to the used range.
 * Unusable data ends the load through incorrect().
 */
#include "source/readers/xlsx/XlsxReader.h"

#include "shell/ErrorReport.h"
#include "source/WorkingTable.h"
#include "source/readers/FileBytes.h"
#include "source/readers/SaxParser.h"
#include "source/readers/SpreadsheetValues.h"
#include "source/readers/ZipPackage.h"
#include "source/readers/xlsx/XlsxParts.h"
#include "source/readers/xlsx/XlsxValues.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace xlsx;

namespace {

// 128 M characters (256 MB of cell text): far above any personnel list.
constexpr qint64 kMaxSheetText = qint64(128) << 20;

void parsePart(ZipPackage& zip, const QString& name, SaxParser& parser) {
    // The parser gets the part in the pieces the package hands out, so the handlers append text
    // instead of assigning it; finish() follows the last piece.
    zip.read(name, [&parser](const char* d, qsizetype n) { parser.feed(d, n); });
    parser.finish();
}

// A large part: scanned plainly first and, when the scanner declines, parsed again from
// the start by the full parser; `make` gives a fresh handler for each try.
template <typename Make> auto parseLargePart(ZipPackage& zip, const QString& name, Make make) {
    // The scanner may decline midway, when the handler has already taken in data. Unwinding
    // destroys that handler, but whatever it wrote outside itself has to be reset by `make`.
    try {
        auto part = make();
        part->scanPlain();
        parsePart(zip, name, *part);
        return part;
    } catch (const PlainXmlScanner::Declined&) {
        auto part = make();
        parsePart(zip, name, *part);
        return part;
    }
}

// The cell's type attribute. Read by its first letter, so that an unknown type reads as
// the known one it starts with, and as a number when none; "inlineStr" and "str" (a
// formula's text) are named in full.
enum class CellType { Number, Shared, Inline, FormulaText, Error, Boolean, Date };

CellType cellType(std::string_view t) {
    // The full names go first, because "str" would otherwise be taken for a shared string by its
    // "s".
    if (t == "inlineStr")
        return CellType::Inline;
    if (t == "str")
        return CellType::FormulaText;
    switch (t.empty() ? 'n' : t.front()) {
    case 's':
        return CellType::Shared;
    case 'i':
        return CellType::Inline;
    case 'f':
        return CellType::FormulaText;
    case 'e':
        return CellType::Error;
    case 'b':
        return CellType::Boolean;
    case 'd':
        return CellType::Date;
    default:
        return CellType::Number;
    }
}

// Keeps references to the table, the shared strings and the date flags, so these must outlive it.
// A cell is collected between its start and end tags, turned into text by cellText and appended to
// the row buffer.
class SheetPart : public SaxParser {
public:
    SheetPart(WorkingTable& table, const SharedStrings& strings, const std::vector<bool>& dateXf,
              bool date1904)
        : m_table(table), m_strings(strings), m_dateXf(dateXf), m_date1904(date1904),
          m_point(QLocale().decimalPoint()) {}

    void placeUsedRange() {
        // The last row may still be open when its cells came without a row element. For cells in
        // C5:E9 the table is resized to 5 columns and 9 rows, then loses 2 leading columns and 4
        // leading rows, which leaves 3 by 5. The resize also takes back the spare rows flushRow
        // added.
        flushRow();
        if (m_maxRow < 0) { // an empty sheet's used range is A1 alone
            m_table.resize(1, 1);
            return;
        }
        m_table.resize(m_maxColumn + 1, m_maxRow + 1);
        m_table.removeLeading(m_minColumn, m_minRow);
    }

protected:
    void startElement(std::string_view name) override {
        // Inside a cell, <v> and <is> switch text collection on; a formula's <f> beside them sets
        // no flag, so its characters are dropped.
        if (m_inCell) {
            if (name == "v") {
                m_inValue = true;
            } else if (name == "is") {
                m_inInline = true;
            } else if (m_inInline) {
                m_inlineText.start(name);
            }
            return;
        }
        if (name == "c") {
            startCell();
        } else if (name == "row") {
            const std::string_view r = attribute("r");
            // A row without a number follows the highest row so far; an unreadable number becomes
            // -1 and is refused.
            const int row = r.empty() ? m_lastRow + 1 : number<int>(r).value_or(0) - 1;
            if (row < 0 || row >= kMaxRows)
                incorrect();
            beginRow(row);
            m_nextColumn = 0;
        } else if (name == "sheetData") {
            m_inData = true;
        }
    }

    void endElement(std::string_view name) override {
        if (!m_inCell) {
            if (name == "row")
                flushRow();
            return;
        }
        if (name == "c") {
            endCell();
        } else if (name == "v") {
            m_inValue = false;
        } else if (name == "is") {
            m_inInline = false;
        } else if (m_inInline) {
            m_inlineText.end(name);
        }
    }

    void characters(std::string_view s) override {
        if (m_inValue)
            m_value.append(s);
        else if (m_inInline)
            m_inlineText.characters(s);
    }

private:
    void startCell() {
        m_inCell = true;
        m_value.clear();
        const std::string_view ref = attribute("r");
        // Defaults for a cell without a reference: the column after the previous cell, in the open
        // row or, when none is open, the row after the highest one.
        int column = m_nextColumn, row = m_currentRow < 0 ? m_lastRow + 1 : m_currentRow;
        if (!ref.empty() && !parseReference(ref, column, row))
            incorrect();
        // The cell's own reference wins over the enclosing row element; the cells gathered so far
        // are flushed before the row changes.
        if (row != m_currentRow)
            beginRow(row);
        m_column = column;
        m_nextColumn = column + 1;
        m_type = cellType(attribute("t"));
        m_style = number<int>(attribute("s")).value_or(0);
    }

    void endCell() {
        m_inCell = m_inValue = m_inInline = false;
        // The bounds grow before the text is looked at, so an empty cell that is present in the
        // file still widens the used range.
        m_minRow = std::min(m_minRow, m_currentRow);
        m_maxRow = std::max(m_maxRow, m_currentRow);
        m_minColumn = std::min(m_minColumn, m_column);
        m_maxColumn = std::max(m_maxColumn, m_column);
        const QStringView text = cellText();
        if (text.isEmpty())
            return;
        // A repeated column counts as disorder too, since setRow is given strictly rising columns.
        if (m_column <= m_rowLastColumn)
            m_rowInOrder = false;
        m_rowLastColumn = m_column;
        m_rowColumns.push_back(m_column);
        // A small file whose cells all refer to one long shared string would otherwise
        // build text without bound.
        m_sheetText += text.size();
        if (m_sheetText > kMaxSheetText) {
            ErrorReport::toStderr(u"XLSX"_s,
                                  u"the sheet's text exceeds %1 characters"_s.arg(kMaxSheetText));
            incorrect();
        }
        m_rowText += text;
        m_rowEnds.push_back(m_rowText.size());
    }

    // The cell's text, valid until the next cell.
    QStringView cellText() {
        if (m_type == CellType::Shared) {
            if (m_value.empty())
                return {};
            // An index that is unreadable or past the end refuses the file instead of leaving the
            // cell blank. A valid one yields a view into the shared strings, without a copy.
            const auto index = number<qint64>(m_value);
            if (!index || *index < 0 || *index >= qint64(m_strings.size()))
                incorrect();
            return m_strings.at(std::size_t(*index));
        }
        if (m_type == CellType::Number && !m_value.empty() && m_style >= 0 &&
            m_style < int(m_dateXf.size()) && m_dateXf[std::size_t(m_style)]) {
            const std::string_view v = m_value;
            // std::from_chars does not accept a leading plus, so "+5" is read as "5".
            const auto value = number<double>(v.front() == '+' ? v.substr(1) : v);
            if (!value)
                incorrect();
            // Lists repeat their dates; each is formatted once, kept by its day.
            if (m_dates.empty())
                m_dates.resize(kDateSlots);
            // Converting an infinite or huge double to an integer is undefined, hence the clamp. A
            // negative day wraps around: -1 lands in slot 65535.
            const double day = std::isfinite(*value) ? std::clamp(*value, -1e15, 1e15) : 0.0;
            DateSlot& slot = m_dates[std::size_t(qint64(day)) % kDateSlots];
            // The full serial is compared, not just the day: 45000 and 45000.5 share a slot and
            // replace each other. The NaN in a fresh slot equals nothing, so the first use fills
            // it.
            if (!(slot.serial == *value)) {
                slot.serial = *value;
                slot.text = XlsxValues::dateText(*value, m_date1904);
            }
            // dateText gives nothing for a serial outside the calendar; such a cell falls through
            // and is shown as a number.
            if (!slot.text.isEmpty())
                return slot.text;
            if (QString text = SpreadsheetValues::generalValueOfDecimal(v, m_point); !text.isNull())
                m_cellText = std::move(text);
            else
                m_cellText = SpreadsheetValues::generalValue(*value, m_point);
            return m_cellText;
        }
        // Kept in a member because the returned view points into it.
        m_cellText = otherText();
        return m_cellText;
    }

    QString otherText() {
        switch (m_type) {
        case CellType::Inline:
            return m_inlineText.take();
        case CellType::FormulaText:
            return XlsxValues::unescapeText(utf8(m_value));
        case CellType::Error:
            return {};
        case CellType::Boolean:
            return m_value.empty() ? QString() : isTrue(m_value) ? u"True"_s : u"False"_s;
        case CellType::Date: {
            const QDateTime dt = QDateTime::fromString(utf8(m_value), Qt::ISODateWithMs);
            if (!dt.isValid())
                return {};
            // 2024-01-01T12:00 becomes 45292.5. The false below holds for 1904 workbooks as well,
            // because this serial is counted from 1899-12-30 and not from the workbook's own base.
            const double serial = double(QDate(1899, 12, 30).daysTo(dt.date())) +
                                  dt.time().msecsSinceStartOfDay() / 86400000.0;
            return XlsxValues::dateText(serial, false);
        }
        case CellType::Shared: // taken above
        case CellType::Number: {
            if (m_value.empty())
                return {};
            const std::string_view v = m_value;
            const auto value = number<double>(v.front() == '+' ? v.substr(1) : v);
            if (!value)
                incorrect();
            if (QString text = SpreadsheetValues::generalValueOfDecimal(v, m_point); !text.isNull())
                return text;
            return SpreadsheetValues::generalValue(*value, m_point);
        }
        }
        return {};
    }

    static bool parseReference(std::string_view ref, int& column, int& row) {
        std::size_t i = 0;
        int c = 0;
        // Letters are base-26 digits from 1 to 26: "AB12" gives 1 * 26 + 2 = 28, so column 27 and
        // row 11 counted from 0. Stopping once c passes the limit keeps a long run of letters from
        // overflowing. The outputs are written on success alone, which leaves the caller's
        // defaults intact otherwise.
        while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && c <= kMaxColumns)
            c = c * 26 + (ref[i++] - 'A' + 1);
        const auto r = number<int>(ref.substr(i));
        if (c < 1 || c > kMaxColumns || !r || *r < 1 || *r > kMaxRows)
            return false;
        column = c - 1;
        row = *r - 1;
        return true;
    }

    void beginRow(int row) {
        if (row == m_currentRow)
            return;
        flushRow();
        m_currentRow = row;
    }

    // Hands the collected row to the table in one piece; a row met again, or cells out of
    // column order, go in one by one.
    void flushRow() {
        // Row ends, row changes and placeUsedRange all come here; with no row open, a further call
        // does nothing.
        if (m_currentRow < 0)
            return;
        const int row = m_currentRow;
        m_lastRow = std::max(m_lastRow, row);
        m_currentRow = -1;
        if (!m_rowColumns.empty()) {
            // Growing by half keeps the number of resizes low: at 1000 rows, row index 1000
            // extends the table to 1500.
            if (row >= m_table.rowCount())
                m_table.setRowCount(std::max(row + 1, m_table.rowCount() + m_table.rowCount() / 2));
            const int widest = *std::max_element(m_rowColumns.begin(), m_rowColumns.end()) + 1;
            if (widest > m_table.columnCount())
                m_table.setColumnCount(widest);
            // The quick way needs a row below those already written and columns in rising order.
            if (m_rowInOrder && row > m_flushedRow) {
                m_spans.clear();
                // Each span holds a column and the end of its text in the joined row: "ab" in
                // column 0 and "cde" in column 3 give "abcde" with {0, 2} and {3, 5}.
                for (std::size_t i = 0; i < m_rowColumns.size(); ++i)
                    m_spans.push_back({quint32(m_rowColumns[i]), quint32(m_rowEnds[i])});
                m_table.setRow(row, m_rowText, m_spans);
            } else {
                qsizetype begin = 0;
                for (std::size_t i = 0; i < m_rowColumns.size(); ++i) {
                    m_table.setCell(m_rowColumns[i], row,
                                    m_rowText.sliced(begin, m_rowEnds[i] - begin));
                    begin = m_rowEnds[i];
                }
            }
            // Counts rows that brought text; one met first without text can still go in whole
            // later.
            m_flushedRow = std::max(m_flushedRow, row);
        }
        m_rowColumns.clear();
        m_rowEnds.clear();
        m_rowText.clear();
        m_rowLastColumn = -1;
        m_rowInOrder = true;
    }

    WorkingTable& m_table;
    const SharedStrings& m_strings;
    const std::vector<bool>& m_dateXf;
    const bool m_date1904;
    const QString m_point;
    struct DateSlot {
        double serial = std::numeric_limits<double>::quiet_NaN();
        QString text;
    };
    static constexpr std::size_t kDateSlots = std::size_t(1) << 16; // 179 years of days
    std::vector<DateSlot> m_dates;
    QString m_cellText;

    bool m_inData = false, m_inCell = false, m_inValue = false, m_inInline = false;
    std::string m_value;
    CellType m_type = CellType::Number;
    int m_style = 0, m_column = 0, m_nextColumn = 0;
    StringItemText m_inlineText;

    // -1 stands for none: the open row, the highest row closed so far, and the highest row written
    // to the table.
    int m_currentRow = -1, m_lastRow = -1, m_flushedRow = -1;
    // The minimums start past the last valid index and the maximums at -1, so the first cell sets
    // all four; m_maxRow still at -1 means the sheet had no cell.
    int m_minRow = kMaxRows, m_maxRow = -1, m_minColumn = kMaxColumns, m_maxColumn = -1;
    std::vector<int> m_rowColumns;
    std::vector<qsizetype> m_rowEnds;
    QString m_rowText;
    qint64 m_sheetText = 0; // characters of all cells so far
    int m_rowLastColumn = -1;
    bool m_rowInOrder = true;
    std::vector<WorkingTable::CellSpan> m_spans;
};

} // namespace

namespace XlsxReader {

void load(const QString& path, WorkingTable& table) {
    std::optional<QByteArray> bytes = FileBytes::read(path);
    if (!bytes)
        incorrect();
    loadBytes(std::move(*bytes), table);
}

void loadBytes(QByteArray bytes, WorkingTable& table) {
    ZipPackage zip(std::move(bytes));

    Relationships packageRels;
    parsePart(zip, u"_rels/.rels"_s, packageRels);
    const QString workbookName = resolvePart(
        QString(), packageRels.targetOfType("/officeDocument").value_or("xl/workbook.xml"));

    WorkbookPart workbook;
    parsePart(zip, workbookName, workbook);
    Relationships workbookRels;
    parsePart(zip, relsOf(workbookName), workbookRels);

    if (workbook.sheetIds.empty())
        incorrect();
    // A workbook without a view leaves -1 and gets its first sheet, and so does a tab past the
    // end, such as 7 among 3 sheets.
    int active = std::max(workbook.activeTab, 0);
    if (active >= int(workbook.sheetIds.size()))
        active = 0;
    const auto sheetRel = workbookRels.byId.find(workbook.sheetIds[std::size_t(active)]);
    if (sheetRel == workbookRels.byId.end())
        incorrect();
    const QString sheetName = resolvePart(workbookName, sheetRel->second.target);

    StylesPart styles;
    // Styles are optional: without them the list of date flags stays empty and numeric cells are
    // shown as plain numbers.
    if (auto target = workbookRels.targetOfType("/styles");
        target && zip.contains(resolvePart(workbookName, *target)))
        parsePart(zip, resolvePart(workbookName, *target), styles);
    // Stays empty when the package has no shared strings; a cell that refers to one is then
    // refused by the index check.
    std::unique_ptr<SharedStringsPart> shared = std::make_unique<SharedStringsPart>();
    if (auto target = workbookRels.targetOfType("/sharedStrings");
        target && zip.contains(resolvePart(workbookName, *target)))
        shared = parseLargePart(zip, resolvePart(workbookName, *target),
                                [] { return std::make_unique<SharedStringsPart>(); });

    // The sheet streams straight into the caller's table, so an error midway leaves it partly
    // filled.
    const auto sheet = parseLargePart(zip, sheetName, [&] {
        table = WorkingTable(); // a second try starts afresh
        table.resize(0, 0);
        return std::make_unique<SheetPart>(table, shared->strings, styles.dateXf,
                                           workbook.date1904);
    });
    sheet->placeUsedRange();
}

} // namespace XlsxReader
