#include "source/ColumnMapping.h"

#include "source/WorkingTable.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

namespace ColumnMapping {

ColumnResolution resolve(const WorkingTable& table, const FieldCatalogue& catalogue,
                         const NameValueList& AddFieldIndex,
                         const NameValueList& PhotoContentIndex) {
    ColumnResolution r;
    // 0 is a real column, so the zero-initialised array has to be filled with -1 first.
    r.fixedColumn.fill(-1);
    for (int c = table.columnCount() - 1; c >= 0; --c) {
        const int e = catalogue.indexOf(table.cell(c, 0));
        const QString name = QString::number(e);
        // The first column met is kept here, while the fixed entries below are overwritten. Going
        // right to left over columns 2 and 6, an additional field therefore keeps 6 and a fixed
        // entry ends with 2.
        if (const auto f = AddFieldIndex.value(name); f && !r.AddFieldColumns.hasName(*f))
            r.AddFieldColumns.add(*f, QString::number(c));
        if (const auto n = PhotoContentIndex.value(name); n && !r.PhotoContentColumns.hasName(*n))
            r.PhotoContentColumns.add(*n, QString::number(c));
        if (e >= 1 && e < FieldCatalogue::kFixedCount)
            r.fixedColumn[e] = c;
    }
    return r;
}

QList<int> mappingByColumn(const WorkingTable& table, const FieldCatalogue& catalogue) {
    QList<int> out;
    out.reserve(table.columnCount());
    for (int c = 0; c < table.columnCount(); ++c)
        out.append(catalogue.indexOf(table.cell(c, 0)));
    return out;
}

namespace {

// Row 0 in one write: cell by cell from the right, each write would move the whole row's
// text, which is quadratic in the column count.
void setMappingRow(WorkingTable& table, const std::function<QString(int column)>& textOf) {
    if (table.rowCount() < 1)
        table.setRowCount(1);
    QString text;
    std::vector<WorkingTable::CellSpan> cells;
    cells.reserve(std::size_t(table.columnCount()));
    for (int c = 0; c < table.columnCount(); ++c) {
        text += textOf(c);
        cells.push_back({quint32(c), quint32(text.size())});
    }
    table.setRow(0, text, cells);
}

} // namespace

void restore(WorkingTable& table, const FieldCatalogue& catalogue, const NameValueList& ComboInd,
             BeyondCatalogue beyond) {
    setMappingRow(table, [&](int c) {
        const auto stored = ComboInd.value(QString::number(c));
        bool ok = false;
        const int index = stored ? stored->trimmed().toInt(&ok) : -1;
        if (!stored || !ok || index < 0 ||
            (index >= catalogue.count() && beyond == BeyondCatalogue::NotSet))
            return catalogue.text(FieldCatalogue::kNotSet);
        return catalogue.text(index);
    });
}

QList<MissingColumn> beyondColumns(const NameValueList& ComboInd, int columnCount,
                                   const FieldCatalogue& catalogue) {
    QSet<int> inFile;
    QMap<int, int> beyond; // field -> its first column past the file's
    for (const NameValueList::Item& item : ComboInd.items()) {
        bool okColumn = false, okEntry = false;
        const int column = item.name.trimmed().toInt(&okColumn);
        const int entry = item.value.trimmed().toInt(&okEntry);
        if (!okColumn || !okEntry || column < 0 || entry <= FieldCatalogue::kNotSet ||
            entry >= catalogue.count())
            continue;
        if (column < columnCount)
            inFile.insert(entry);
        else if (!beyond.contains(entry) || column < beyond.value(entry))
            beyond.insert(entry, column);
    }
    QList<MissingColumn> out;
    for (auto it = beyond.cbegin(); it != beyond.cend(); ++it)
        if (!inFile.contains(it.key()))
            out.append({it.value(), it.key()});
    std::sort(out.begin(), out.end(),
              [](const MissingColumn& a, const MissingColumn& b) { return a.column < b.column; });
    return out;
}

void keep(const WorkingTable& table, const FieldCatalogue& catalogue, NameValueList& ComboInd) {
    NameValueList kept;
    for (int c = table.columnCount() - 1; c >= 0; --c) {
        const QString name = QString::number(c);
        const int e = catalogue.indexOf(table.cell(c, 0));
        const auto stored = ComboInd.value(name);
        // An empty cell left by restore keeps its stored 40 here; a cell showing entry 0 is
        // written as 0, and one with neither entry nor stored value as -1.
        kept.add(name, e < 0 && stored ? *stored : QString::number(e));
    }
    // Assigned after the loop because the old values are read inside it. Columns beyond the
    // table's width drop out.
    ComboInd = kept;
}

void clear(WorkingTable& table, const FieldCatalogue& catalogue) {
    setMappingRow(table, [&](int) { return catalogue.text(FieldCatalogue::kNotSet); });
}

} // namespace ColumnMapping
