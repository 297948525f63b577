#include "source/readers/xlsx/XlsxReader.h"

#include "shell/ErrorReport.h"
#include "source/WorkingTable.h"
#include "source/readers/FileBytes.h"
#include "source/readers/ReaderError.h"
#include "source/readers/SaxParser.h"
#include "source/readers/SpreadsheetValues.h"
#include "source/readers/ZipPackage.h"
#include "source/readers/xlsx/XlsxValues.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// 128 M characters (256 MB of cell text): far above any personnel list.
constexpr qint64 kMaxSheetText = qint64(128) << 20;

[[noreturn]] void incorrect() {
    throw ReaderError(u"Incorrect Excel file"_s);
}

QString utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

template <typename T> std::optional<T> number(std::string_view s) {
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

bool isTrue(std::string_view s) {
    return s == "1" || s == "true";
}

// Resolves a relationship target against the folder of the part that names it.
QString resolvePart(const QString& fromPart, std::string_view target) {
    QString t = utf8(target);
    QStringList parts;
    if (!t.startsWith(u'/')) {
        parts = fromPart.split(u'/');
        parts.removeLast();
    }
    for (const QString& p : t.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u".")
            parts << p;
    }
    return parts.join(u'/');
}

QString relsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

void parsePart(ZipPackage& zip, const QString& name, SaxParser& parser) {
    zip.read(name, [&parser](const char* d, qsizetype n) { parser.feed(d, n); });
    parser.finish();
}

// A relationships part: id -> (type, target).
class Relationships : public SaxParser {
public:
    struct Entry {
        std::string type;
        std::string target;
    };
    std::map<std::string, Entry, std::less<>> byId;
    std::vector<Entry> all;

    std::optional<std::string> targetOfType(std::string_view suffix) const {
        for (const Entry& e : all)
            if (e.type.ends_with(suffix))
                return e.target;
        return std::nullopt;
    }

protected:
    void startElement(std::string_view name) override {
        if (name != "Relationship" || attribute("TargetMode") == "External")
            return;
        Entry e{std::string(attribute("Type")), std::string(attribute("Target"))};
        byId[std::string(attribute("Id"))] = e;
        all.push_back(std::move(e));
    }
    void endElement(std::string_view) override {}
};

class WorkbookPart : public SaxParser {
public:
    bool date1904 = false;
    int activeTab = -1;
    std::vector<std::string> sheetIds; // relationship ids in workbook order

protected:
    void startElement(std::string_view name) override {
        if (name == "workbookPr") {
            date1904 = isTrue(attribute("date1904"));
        } else if (name == "workbookView" && activeTab < 0) {
            activeTab = number<int>(attribute("activeTab")).value_or(0);
        } else if (name == "sheet") {
            sheetIds.emplace_back(attribute("id", true));
        }
    }
    void endElement(std::string_view) override {}
};

// The styles part: for each cell format (xf), whether its number format shows a date.
class StylesPart : public SaxParser {
public:
    std::vector<bool> dateXf;

protected:
    void startElement(std::string_view name) override {
        if (name == "numFmt") {
            if (auto id = number<int>(attribute("numFmtId")))
                m_codes[*id] = utf8(attribute("formatCode"));
        } else if (name == "cellXfs") {
            m_inCellXfs = true;
        } else if (name == "xf" && m_inCellXfs) {
            const int id = number<int>(attribute("numFmtId")).value_or(0);
            auto it = m_codes.find(id);
            dateXf.push_back(
                XlsxValues::isDateFormat(id, it == m_codes.end() ? QString() : it->second));
        }
    }
    void endElement(std::string_view name) override {
        if (name == "cellXfs")
            m_inCellXfs = false;
    }

private:
    std::map<int, QString> m_codes;
    bool m_inCellXfs = false;
};

// Text of a string item: the <t> of the item or of its rich-text runs, joined; phonetic
// runs (<rPh>) are not part of the text.
class StringItemText {
public:
    void start(std::string_view name) {
        if (name == "rPh")
            m_inPhonetic = true;
        else if (name == "t" && !m_inPhonetic)
            m_inText = true;
    }
    void end(std::string_view name) {
        if (name == "rPh")
            m_inPhonetic = false;
        else if (name == "t")
            m_inText = false;
    }
    void characters(std::string_view s) {
        if (m_inText)
            m_bytes.append(s);
    }
    QString take() {
        QString text = XlsxValues::unescapeText(utf8(m_bytes));
        m_bytes.clear();
        return text;
    }

private:
    std::string m_bytes;
    bool m_inText = false;
    bool m_inPhonetic = false;
};

// The shared strings in one run of text, each ending where the next starts.
struct SharedStrings {
    std::vector<char16_t> text;
    std::vector<std::size_t> ends;
    std::size_t size() const { return ends.size(); }
    QStringView at(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return QStringView(text.data() + begin, qsizetype(ends[i] - begin));
    }
};

class SharedStringsPart : public SaxParser {
public:
    SharedStrings strings;

protected:
    void startElement(std::string_view name) override {
        if (name == "si")
            m_inItem = true;
        else if (m_inItem)
            m_text.start(name);
    }
    void endElement(std::string_view name) override {
        if (name == "si") {
            const QString item = m_text.take();
            strings.text.insert(strings.text.end(), item.utf16(), item.utf16() + item.size());
            strings.ends.push_back(strings.text.size());
            m_inItem = false;
        } else if (m_inItem) {
            m_text.end(name);
        }
    }
    void characters(std::string_view s) override { m_text.characters(s); }

private:
    StringItemText m_text;
    bool m_inItem = false;
};

// The sheet's cells, written into the table at their sheet positions as they stream by,
// one row at a time; the used range is cut out at the end.
class SheetPart : public SaxParser {
public:
    SheetPart(WorkingTable& table, const SharedStrings& strings, const std::vector<bool>& dateXf,
              bool date1904)
        : m_table(table), m_strings(strings), m_dateXf(dateXf), m_date1904(date1904),
          m_point(QLocale().decimalPoint()) {}

    void placeUsedRange() {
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
        int column = m_nextColumn, row = m_currentRow < 0 ? m_lastRow + 1 : m_currentRow;
        if (!ref.empty() && !parseReference(ref, column, row))
            incorrect();
        if (row != m_currentRow)
            beginRow(row);
        m_column = column;
        m_nextColumn = column + 1;
        m_type = attribute("t");
        m_typeCode = m_type.empty() ? 'n' : m_type[0];
        if (m_type == "inlineStr")
            m_typeCode = 'i';
        else if (m_type == "str")
            m_typeCode = 'f';
        m_style = number<int>(attribute("s")).value_or(0);
    }

    void endCell() {
        m_inCell = m_inValue = m_inInline = false;
        m_minRow = std::min(m_minRow, m_currentRow);
        m_maxRow = std::max(m_maxRow, m_currentRow);
        m_minColumn = std::min(m_minColumn, m_column);
        m_maxColumn = std::max(m_maxColumn, m_column);
        const QStringView text = cellText();
        if (text.isEmpty())
            return;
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
        if (m_typeCode == 's') {
            if (m_value.empty())
                return {};
            const auto index = number<qint64>(m_value);
            if (!index || *index < 0 || *index >= qint64(m_strings.size()))
                incorrect();
            return m_strings.at(std::size_t(*index));
        }
        if (m_typeCode != 'i' && m_typeCode != 'f' && m_typeCode != 'e' && m_typeCode != 'b' &&
            m_typeCode != 'd' && !m_value.empty() && m_style >= 0 &&
            m_style < int(m_dateXf.size()) && m_dateXf[std::size_t(m_style)]) {
            const std::string_view v = m_value;
            const auto value = number<double>(v.front() == '+' ? v.substr(1) : v);
            if (!value)
                incorrect();
            // Lists repeat their dates; each is formatted once, kept by its day.
            if (m_dates.empty())
                m_dates.resize(kDateSlots);
            const double day = std::isfinite(*value) ? std::clamp(*value, -1e15, 1e15) : 0.0;
            DateSlot& slot = m_dates[std::size_t(qint64(day)) % kDateSlots];
            if (!(slot.serial == *value)) {
                slot.serial = *value;
                slot.text = XlsxValues::dateText(*value, m_date1904);
            }
            if (!slot.text.isEmpty())
                return slot.text;
            if (QString text = SpreadsheetValues::generalValueOfDecimal(v, m_point); !text.isNull())
                m_cellText = std::move(text);
            else
                m_cellText = SpreadsheetValues::generalValue(*value, m_point);
            return m_cellText;
        }
        m_cellText = otherText();
        return m_cellText;
    }

    QString otherText() {
        switch (m_typeCode) {
        case 'i':
            return m_inlineText.take();
        case 'f':
            return XlsxValues::unescapeText(utf8(m_value));
        case 'e':
            return {};
        case 'b':
            return m_value.empty() ? QString() : isTrue(m_value) ? u"True"_s : u"False"_s;
        case 'd': {
            const QDateTime dt = QDateTime::fromString(utf8(m_value), Qt::ISODateWithMs);
            if (!dt.isValid())
                return {};
            const double serial = double(QDate(1899, 12, 30).daysTo(dt.date())) +
                                  dt.time().msecsSinceStartOfDay() / 86400000.0;
            return XlsxValues::dateText(serial, false);
        }
        default: {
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
    }

    static bool parseReference(std::string_view ref, int& column, int& row) {
        std::size_t i = 0;
        int c = 0;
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
        if (m_currentRow < 0)
            return;
        const int row = m_currentRow;
        m_lastRow = std::max(m_lastRow, row);
        m_currentRow = -1;
        if (!m_rowColumns.empty()) {
            if (row >= m_table.rowCount())
                m_table.setRowCount(std::max(row + 1, m_table.rowCount() + m_table.rowCount() / 2));
            const int widest = *std::max_element(m_rowColumns.begin(), m_rowColumns.end()) + 1;
            if (widest > m_table.columnCount())
                m_table.setColumnCount(widest);
            if (m_rowInOrder && row > m_flushedRow) {
                m_spans.clear();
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
    std::string_view m_type;
    char m_typeCode = 'n';
    int m_style = 0, m_column = 0, m_nextColumn = 0;
    StringItemText m_inlineText;

    int m_currentRow = -1, m_lastRow = -1, m_flushedRow = -1;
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
    int active = std::max(workbook.activeTab, 0);
    if (active >= int(workbook.sheetIds.size()))
        active = 0;
    const auto sheetRel = workbookRels.byId.find(workbook.sheetIds[std::size_t(active)]);
    if (sheetRel == workbookRels.byId.end())
        incorrect();
    const QString sheetName = resolvePart(workbookName, sheetRel->second.target);

    StylesPart styles;
    if (auto target = workbookRels.targetOfType("/styles");
        target && zip.contains(resolvePart(workbookName, *target)))
        parsePart(zip, resolvePart(workbookName, *target), styles);
    SharedStringsPart shared;
    if (auto target = workbookRels.targetOfType("/sharedStrings");
        target && zip.contains(resolvePart(workbookName, *target)))
        parsePart(zip, resolvePart(workbookName, *target), shared);

    table.resize(0, 0);
    SheetPart sheet(table, shared.strings, styles.dateXf, workbook.date1904);
    parsePart(zip, sheetName, sheet);
    sheet.placeUsedRange();
}

} // namespace XlsxReader
