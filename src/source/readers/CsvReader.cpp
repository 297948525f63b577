#include "source/readers/CsvReader.h"

#include "source/WorkingTable.h"
#include "source/readers/CsvDelimiter.h"
#include "source/readers/FileBytes.h"
#include "source/readers/ReaderError.h"
#include "source/readers/TextDecoding.h"

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRowStep = 1000;

// The lines of the text after joining: a line with an odd number of double quotes takes
// the following lines, with CR LF between them, until the quotes pair up.
class JoinedLines {
public:
    explicit JoinedLines(QStringView text) : m_text(text) {}

    // The next line, or nothing at the end. A view into the text or into a buffer that the
    // next call reuses.
    std::optional<QStringView> next() {
        if (m_pos >= m_text.size())
            return std::nullopt;
        qsizetype quotes = 0;
        QStringView line = rawLine(quotes);
        if (quotes % 2 == 0)
            return line;
        m_joined = line.toString();
        while (quotes % 2 != 0 && m_pos < m_text.size()) {
            qsizetype more = 0;
            QStringView following = rawLine(more);
            m_joined += u"\r\n"_s;
            m_joined += following;
            quotes += more;
        }
        return QStringView(m_joined);
    }

private:
    // Splits at CR LF, lone CR and lone LF; a break at the very end adds no line.
    QStringView rawLine(qsizetype& quotes) {
        const qsizetype size = m_text.size();
        const qsizetype start = m_pos;
        // Vectorised searches: LF first, then a lone CR before it (rare).
        qsizetype end = m_text.indexOf(u'\n', start);
        if (end < 0)
            end = size;
        const qsizetype cr = QStringView(m_text).sliced(start, end - start).indexOf(u'\r');
        qsizetype next = end + 1;
        if (cr >= 0) {
            end = start + cr;
            next = end + 1;
            if (next < size && m_text[next] == u'\n')
                ++next;
        }
        const QStringView line = m_text.sliced(start, end - start);
        quotes += line.count(u'"');
        m_pos = next;
        return line;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    QString m_joined;
};

// Splits one line into fields and collects them as one table row.
class RowBuilder {
public:
    explicit RowBuilder(std::optional<char16_t> delimiter) : m_delimiter(delimiter) {}

    void split(QStringView line) {
        m_text.clear();
        m_cells.clear();
        if (!m_delimiter) {
            lastField(line);
            return;
        }
        const QChar d(*m_delimiter);
        QStringView rest = line;
        for (;;) {
            qsizetype next = rest.indexOf(d);
            if (next < 0) {
                lastField(rest);
                return;
            }
            if (rest.front() == u' ') {
                const QStringView trimmed = dropLeadingBlanks(rest);
                next -= rest.size() - trimmed.size();
                rest = trimmed;
            }
            if (rest.front() == u'"') {
                const QStringView inner = rest.sliced(1);
                const qsizetype close = closingQuote(inner);
                QStringView after = inner;
                if (close >= 0) {
                    addCollapsed(inner.first(close));
                    after = inner.sliced(close + 1);
                } else {
                    add({});
                }
                next = after.indexOf(d);
                rest = next < 0 ? QStringView() : after.sliced(next + 1);
            } else {
                add(rest.first(next));
                rest = rest.sliced(next + 1);
            }
        }
    }

    QStringView text() const { return m_text; }
    const std::vector<WorkingTable::CellSpan>& cells() const { return m_cells; }

private:
    static QStringView dropLeadingBlanks(QStringView s) {
        qsizetype i = 0;
        while (i + 1 < s.size() && s[i] == u' ')
            ++i;
        return s.sliced(i);
    }

    // In the text after an opening quote: the last quote of the first run of an odd number
    // of quotes that something follows, or a quote that ends the text; -1 when none.
    static qsizetype closingQuote(QStringView s) {
        qsizetype i = 0;
        while ((i = s.indexOf(u'"', i)) >= 0) {
            qsizetype j = i;
            while (j < s.size() && s[j] == u'"')
                ++j;
            if (j == s.size())
                return j - 1;
            if ((j - i) % 2 == 1)
                return j - 1;
            i = j;
        }
        return -1;
    }

    void lastField(QStringView rest) {
        if (rest.isEmpty())
            return; // a trailing delimiter or an empty line writes no cell
        rest = dropLeadingBlanks(rest);
        if (rest.front() == u'"') {
            rest = rest.sliced(1);
            if (rest.endsWith(u'"'))
                rest.chop(1);
            addCollapsed(rest);
        } else {
            add(rest);
        }
    }

    // A quoted value: every pair of double quotes stands for one.
    void addCollapsed(QStringView value) {
        if (!value.contains(u"\"\""_s)) {
            add(value);
            return;
        }
        QString collapsed;
        collapsed.reserve(value.size());
        for (qsizetype i = 0; i < value.size(); ++i) {
            collapsed += value[i];
            if (value[i] == u'"' && i + 1 < value.size() && value[i + 1] == u'"')
                ++i;
        }
        add(collapsed);
    }

    // Appends a value; a vertical tab stands for a line break inside a cell.
    void add(QStringView value) {
        if (value.contains(u'\v')) {
            for (QChar c : value) {
                if (c == u'\v')
                    m_text += u"\r\n"_s;
                else
                    m_text += c;
            }
        } else {
            m_text += value;
        }
        m_cells.push_back({quint32(m_cells.size()), quint32(m_text.size())});
    }

    std::optional<char16_t> m_delimiter;
    QString m_text;
    std::vector<WorkingTable::CellSpan> m_cells;
};

} // namespace

namespace CsvReader {

void load(const QString& path, WorkingTable& table) {
    std::optional<QByteArray> bytes = FileBytes::read(path);
    if (!bytes)
        throw ReaderError(u"Cannot open file "_s + path);
    loadBytes(std::move(*bytes), table);
}

void loadBytes(QByteArray bytes, WorkingTable& table) {
    if (bytes.isEmpty())
        return;
    const QString text = TextDecoding::decode(bytes);
    bytes = QByteArray(); // the text is all that is needed from here on

    JoinedLines probe(text);
    const std::optional<QStringView> first = probe.next();
    if (!first)
        throw ReaderError(u"File is empty"_s);
    const QString firstLine = first->toString();
    const std::optional<QStringView> second = probe.next();
    const std::optional<char16_t> delimiter =
        CsvDelimiter::detect(firstLine, second.value_or(QStringView()));

    JoinedLines lines(text);
    RowBuilder builder(delimiter);
    int row = 0;
    while (const std::optional<QStringView> line = lines.next()) {
        if (row >= table.rowCount())
            table.setRowCount(table.rowCount() + kRowStep);
        builder.split(*line);
        const int fields = int(builder.cells().size());
        if (fields > table.columnCount())
            table.setColumnCount(fields);
        table.setRow(row, builder.text(), builder.cells());
        ++row;
    }
    table.setRowCount(row);
}

} // namespace CsvReader
