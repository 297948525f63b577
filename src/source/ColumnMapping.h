#pragma once

#include "shell/NameValueList.h"
#include "source/FieldCatalogue.h"

#include <QList>
#include <array>

class WorkingTable;

// The mapping row (row 0 of the working table) read as column indexes for one run.
struct ColumnResolution {
    // Column of each fixed entry 1..33 (index 0 unused); -1 when unmapped.
    std::array<int, FieldCatalogue::kFixedCount> fixedColumn{};
    NameValueList AddFieldColumns;     // additional field id -> column
    NameValueList PhotoContentColumns; // photo number -> column

    int column(FieldCatalogue::Fixed entry) const { return fixedColumn[entry]; }
};

namespace ColumnMapping {

// Columns are visited from the last to the first: a fixed entry chosen twice takes the
// leftmost column, an additional field or photo content the rightmost.
ColumnResolution resolve(const WorkingTable& table, const FieldCatalogue& catalogue,
                         const NameValueList& AddFieldIndex,
                         const NameValueList& PhotoContentIndex);

// Catalogue index shown in each column's mapping cell (-1 for no entry), column 0 first.
QList<int> mappingByColumn(const WorkingTable& table, const FieldCatalogue& catalogue);

// What a stored index beyond the catalogue puts into its mapping cell.
enum class BeyondCatalogue {
    NotSet, // "Не задано" (loading a file)
    Empty,  // an empty cell, unmapped until a rebuild holds that entry (catalogue rebuild)
};

// Puts the stored mapping into row 0: the entry of ComboInd's index for each column,
// "Не задано" where the column has none (or "-1").
void restore(WorkingTable& table, const FieldCatalogue& catalogue, const NameValueList& ComboInd,
             BeyondCatalogue beyond);

// A field of the stored mapping whose column the loaded file does not have.
struct MissingColumn {
    int column = -1; // 0-based, at or past the file's column count
    int entry = 0;   // catalogue index
};
// The fields ComboInd maps (within the catalogue) only to columns at or past `columnCount`,
// each once with its leftmost such column, in column order.
QList<MissingColumn> beyondColumns(const NameValueList& ComboInd, int columnCount,
                                   const FieldCatalogue& catalogue);

// Rewrites ComboInd from the mapping row, column by column, as the settings store it at
// close. A column whose cell names no catalogue entry (a stored entry beyond the current
// catalogue) keeps its stored index, so that a later rebuild can still show it.
void keep(const WorkingTable& table, const FieldCatalogue& catalogue, NameValueList& ComboInd);

// Every mapping cell "Не задано".
void clear(WorkingTable& table, const FieldCatalogue& catalogue);

} // namespace ColumnMapping
