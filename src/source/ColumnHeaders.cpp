/*
 * Keeps a saved column mapping attached to header texts instead of column numbers, so that it
 * survives columns being moved in the source file. The stored mapping is first reduced to its
 * usable items by mappedEntries, and header cells are brought to one form by headerText; learning,
 * following and suggesting all build on these two. headersOf records the headers, a later follow
 * compares them with the new file, and its result feeds logLines and refusalLine. No state is kept
 * between calls and the table is only read.
 */
#include "source/ColumnHeaders.h"

#include "shell/CodePage.h"
#include "source/FieldCatalogue.h"
#include "source/HeaderNames.h"
#include "source/WorkingTable.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace ColumnHeaders {

namespace {

// Row 0 is the mapping row, so a header line of 0 means no header; a line at or past the row count
// is treated the same way, which keeps cell reads in range.
bool hasHeaderRow(const WorkingTable& table, int HeadrLine) {
    return HeadrLine > 0 && HeadrLine < table.rowCount();
}

// A stored mapping item: its column and catalogue index, when it maps the column.
struct Mapped {
    int column;
    int index;
};

QList<Mapped> mappedEntries(const NameValueList& ComboInd) {
    QList<Mapped> out;
    QSet<int> seen;
    for (const NameValueList::Item& item : ComboInd.items()) {
        bool okColumn = false, okIndex = false;
        const int column = item.name.trimmed().toInt(&okColumn);
        const int index = item.value.trimmed().toInt(&okIndex);
        // The first item of a column wins, as NameValueList lookups do.
        if (!okColumn || column < 0 || seen.contains(column))
            continue;
        // The column is marked before its index is checked, so an unmapped first item also blocks
        // later ones: with 3=0 followed by 3=7, column 3 stays unmapped.
        seen.insert(column);
        if (okIndex && index > 0)
            out.append({column, index});
    }
    // Ascending order matters to follow, which hands out columns with equal headers from left to
    // right.
    std::sort(out.begin(), out.end(),
              [](const Mapped& a, const Mapped& b) { return a.column < b.column; });
    return out;
}

// A header cell as stored and compared: trimmed, line breaks as blanks (a settings line
// holds one line), and in the settings file's code page, so that a stored header reads
// back equal to the cell it came from.
QString headerText(QStringView cell) {
    QString t = cell.trimmed().toString();
    // The pair goes first, so that a Windows line break gives one blank and not two.
    t.replace(u"\r\n"_s, u" "_s);
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    return CodePage::decode(CodePage::encode(t));
}

// A stored index can lie past the end while the catalogue holds only its fixed entries; the log
// then shows the number.
QString fieldName(const FieldCatalogue& catalogue, int index) {
    return index < catalogue.count() ? catalogue.text(index) : QString::number(index);
}

} // namespace

QStringList headerRow(const WorkingTable& table, int HeadrLine) {
    QStringList out;
    if (!hasHeaderRow(table, HeadrLine))
        return out;
    out.reserve(table.columnCount());
    for (int c = 0; c < table.columnCount(); ++c)
        out.append(headerText(table.cellView(c, HeadrLine)));
    return out;
}

NameValueList headersOf(const WorkingTable& table, int HeadrLine, const NameValueList& ComboInd) {
    NameValueList out;
    if (!hasHeaderRow(table, HeadrLine))
        return out;
    const QList<Mapped> mapped = mappedEntries(ComboInd);
    // Written from the last column down, as ComboInd is.
    for (auto it = mapped.crbegin(); it != mapped.crend(); ++it)
        if (it->column < table.columnCount())
            out.add(QString::number(it->column), headerText(table.cellView(it->column, HeadrLine)));
    return out;
}

// Works in three passes: compare each stored header with the cell at its old column, look for new
// columns if any differs, then rebuild both lists. The early returns leave the lists empty, so
// callers must test `changed` before using them.
Followed follow(const WorkingTable& table, int HeadrLine, const NameValueList& ComboInd,
                const NameValueList& ComboHeaders) {
    Followed f;
    if (!hasHeaderRow(table, HeadrLine) || ComboHeaders.isEmpty())
        return f;
    const QStringList row = headerRow(table, HeadrLine);
    QList<Entry> entries;
    bool anyHeader = false, allInPlace = true;
    for (const Mapped& m : mappedEntries(ComboInd)) {
        Entry e{m.index, m.column, -1, ComboHeaders.valueOr(QString::number(m.column)).trimmed()};
        if (!e.header.isEmpty()) {
            anyHeader = true;
            // A stored column beyond this file's width reads as an empty header, which counts as
            // out of place.
            const QString here = m.column < row.size() ? row[m.column] : QString();
            if (HeaderNames::normalized(here) != HeaderNames::normalized(e.header))
                allInPlace = false;
        }
        entries.append(e);
    }
    // Entries without a stored header do not trigger a change by themselves, but once another
    // header has moved they are left out too, as nothing tells where they belong.
    if (!anyHeader || allInPlace)
        return f;

    // Columns by header, left to right; each stored entry takes the next unused one.
    QHash<QString, QList<int>> columnsByHeader;
    for (int c = 0; c < row.size(); ++c)
        if (!row[c].isEmpty())
            columnsByHeader[HeaderNames::normalized(row[c])].append(c);
    QHash<QString, int> used;
    f.changed = true;
    // With "Телефон" stored for columns 1 and 4 and now found at 2 and 5, the first entry goes to
    // 2 and the second to 5. If only column 2 has it, the second keeps -1 and is reported missing.
    for (Entry& e : entries) {
        if (!e.header.isEmpty()) {
            const QString key = HeaderNames::normalized(e.header);
            const QList<int>& columns = columnsByHeader.value(key);
            int& n = used[key];
            if (n < columns.size())
                e.to = columns[n++];
        }
        if (e.to < 0) {
            f.missing.append(e);
            continue;
        }
        if (e.to != e.from)
            f.moved.append(e);
    }
    // ComboInd and ComboHeaders as saving writes them: from the last column down.
    QList<Entry> placed;
    for (const Entry& e : entries)
        if (e.to >= 0)
            placed.append(e);
    // No two entries share a target, since each column is listed under one header and handed out
    // once; the order is therefore unambiguous.
    std::sort(placed.begin(), placed.end(),
              [](const Entry& a, const Entry& b) { return a.to > b.to; });
    for (const Entry& e : placed) {
        f.ComboInd.add(QString::number(e.to), QString::number(e.index));
        // The file's own spelling is stored, not the old one, so the saved header matches the file
        // just read.
        f.ComboHeaders.add(QString::number(e.to), row[e.to]);
    }
    return f;
}

QStringList logLines(const Followed& f, const FieldCatalogue& catalogue) {
    QStringList out;
    if (!f.changed)
        return out;
    out.append(u"Колонки файла отличаются от сохранённых: сопоставление полей следует "
               u"заголовкам колонок"_s);
    // Columns are counted from 0 inside and from 1 in the log: column 0 is shown as 1.
    for (const Entry& e : f.moved)
        out.append(u"Поле «"_s + fieldName(catalogue, e.index) + u"» перенесено в колонку "_s +
                   QString::number(e.to + 1) + u" по заголовку «"_s + e.header + u"»"_s);
    for (const Entry& e : f.missing)
        out.append(u"Заголовок «"_s + e.header + u"» поля «"_s + fieldName(catalogue, e.index) +
                   u"» не найден в файле"_s);
    return out;
}

QString refusalLine(const Followed& f) {
    QStringList headers;
    for (const Entry& e : f.missing) {
        // Headers repeated among the missing entries are named once, and an empty one gets a
        // placeholder so the list has no blank item.
        const QString h = e.header.isEmpty() ? u"(без заголовка)"_s : e.header;
        if (!headers.contains(h))
            headers.append(h);
    }
    return u"Автоматический импорт не выполнен: в файле нет колонок с заголовками "_s +
           headers.join(u", "_s);
}

bool mapsAnyColumn(const NameValueList& ComboInd, int columnCount) {
    for (const Mapped& m : mappedEntries(ComboInd))
        if (m.column < columnCount)
            return true;
    return false;
}

QMap<int, int> suggest(const WorkingTable& table, int HeadrLine, const FieldCatalogue& catalogue) {
    QMap<int, int> out;
    const QStringList row = headerRow(table, HeadrLine);
    QHash<QString, int> byText;
    // Inserting replaces an earlier value, so counting down leaves the lowest index for a repeated
    // text. Entry 0 is skipped because 0 means "no match" below.
    for (int e = catalogue.count() - 1; e >= 1; --e) // the first entry of a text wins
        byText.insert(HeaderNames::normalized(catalogue.text(e)), e);
    QSet<int> taken;
    for (int c = 0; c < row.size(); ++c) {
        if (row[c].isEmpty())
            continue;
        // The catalogue is asked before the common names, so an added field called "Отдел" gets
        // its own entry rather than the group path.
        int e = byText.value(HeaderNames::normalized(row[c]), 0);
        if (e == 0)
            e = HeaderNames::fixedEntryFor(row[c]);
        if (e > 0 && !taken.contains(e)) {
            taken.insert(e);
            out.insert(c, e);
        }
    }
    return out;
}

} // namespace ColumnHeaders
