#pragma once

#include "shell/NameValueList.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class FieldCatalogue;
class WorkingTable;

// The header texts a stored mapping was made for (settings section "ComboHeaders", keyed
// like ComboInd by column), and the mapping that follows them when a file's columns move.
// The working table holds the mapping row on top: the header row is row `HeadrLine`, the
// last header row below it; with HeadrLine 0 there is none and nothing here applies.
namespace ColumnHeaders {

// Header texts (trimmed, line breaks as blanks, as the settings file holds them) of the columns
// that ComboInd maps (an index other than 0 and -1), keyed by column; empty when the table has no
// header row.
NameValueList headersOf(const WorkingTable& table, int HeadrLine, const NameValueList& ComboInd);

// The header row's texts in that form, column 0 first; empty without a header row.
QStringList headerRow(const WorkingTable& table, int HeadrLine);

// One stored entry that moved to another column, or whose header is not in the file.
struct Entry {
    int index = 0;  // catalogue index stored in ComboInd
    int from = -1;  // stored column
    int to = -1;    // column in this file; -1 when left out
    QString header; // stored header
};

struct Followed {
    bool changed = false;       // the headers differ from the stored ones: the mapping follows them
    NameValueList ComboInd;     // the mapping for this file (column -> index), when changed
    NameValueList ComboHeaders; // its headers
    QList<Entry> moved;
    QList<Entry> missing; // left out: header not found, found too few times, or empty
};

// Matches the stored entries to the file's header row. Nothing changes (changed false) when
// there is no header row, no stored header, or every non-empty stored header stands where
// it was stored. Otherwise each entry with a header goes to the column of the same header
// (trimmed, any letter case, "ё" as "е"); entries with the same header take the columns with
// that header in order; an entry whose header is empty or not found is left out.
Followed follow(const WorkingTable& table, int HeadrLine, const NameValueList& ComboInd,
                const NameValueList& ComboHeaders);

// The log lines of a followed mapping: that it follows the headers, then each moved field,
// then each one not found. `catalogue` names the fields.
QStringList logLines(const Followed& f, const FieldCatalogue& catalogue);

// The line an unattended run ends with when fields were left out.
QString refusalLine(const Followed& f);

// Whether ComboInd maps any column of a table this wide (an index other than 0 and -1).
bool mapsAnyColumn(const NameValueList& ComboInd, int columnCount);

// A first mapping from the header row: column -> catalogue index for each column whose
// header names an entry (the catalogue's own text, else a common export name); when
// several columns name one entry, the leftmost takes it.
QMap<int, int> suggest(const WorkingTable& table, int HeadrLine, const FieldCatalogue& catalogue);

} // namespace ColumnHeaders
