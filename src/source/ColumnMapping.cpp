/*
 * Translates between the entry texts shown in row 0 of the working table and the catalogue indexes
 * kept in ComboInd. restore and clear write the row; resolve, mappingByColumn and keep read it
 * back by looking each text up in the catalogue. The row is the shared state, so the catalogue
 * used for reading must still hold the texts that were written.
 */
#include "source/ColumnMapping.h"

#include "source/WorkingTable.h"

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

void restore(WorkingTable& table, const FieldCatalogue& catalogue, const NameValueList& ComboInd,
             BeyondCatalogue beyond) {
    if (table.rowCount() < 1)
        table.setRowCount(1);
    for (int c = table.columnCount() - 1; c >= 0; --c) {
        const auto stored = ComboInd.value(QString::number(c));
        bool ok = false;
        const int index = stored ? stored->trimmed().toInt(&ok) : -1;
        // With 34 entries and a stored 40, NotSet writes entry 0, whereas Empty falls through to
        // text(40), which is an empty string.
        if (!stored || !ok || index < 0 ||
            (index >= catalogue.count() && beyond == BeyondCatalogue::NotSet))
            table.setCell(c, 0, catalogue.text(FieldCatalogue::kNotSet));
        else
            table.setCell(c, 0, catalogue.text(index));
    }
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
    if (table.rowCount() < 1)
        table.setRowCount(1);
    for (int c = table.columnCount() - 1; c >= 0; --c)
        table.setCell(c, 0, catalogue.text(FieldCatalogue::kNotSet));
}

} // namespace ColumnMapping
