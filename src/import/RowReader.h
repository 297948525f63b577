#pragma once

#include "KordonixDB/Records.h"
#include "source/FieldCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class WorkingTable;
struct ColumnResolution;

// Reading one data row of the working table into the row record.
namespace RowReader {

// The mapped cells of one data row, read from the table once and kept as they stand: every
// conversion (trim, key and date formats, paths) stays with the step that takes the value.
// An unmapped field reads as empty.
class RowCells {
public:
    void read(const WorkingTable& table, int row, const ColumnResolution& columns);

    const QString& operator[](FieldCatalogue::Fixed field) const { return m_fixed[field]; }
    // The cell of the i-th item of the resolution's AddFieldColumns / PhotoContentColumns.
    const QString& additionalField(qsizetype i) const { return m_additionalFields.at(i); }
    const QString& photo(qsizetype i) const { return m_photos.at(i); }

private:
    std::array<QString, FieldCatalogue::kFixedCount> m_fixed;
    QList<QString> m_additionalFields;
    QList<QString> m_photos;
};

// What a row asks of the candidate step; all false at the start of every row.
struct RowFlags {
    bool lockRequested = false;   // lock flag "1"
    bool unlockRequested = false; // lock flag "0"
    bool deletionDue = false;     // deletion date reached
};

// The selector values a row is read with.
struct RowFormats {
    QString dateFormat; // "Формат даты"
    QString key1Format; // "Формат кода ключа 1"
    QString key2Format; // "Формат кода ключа 2"
};

// Trim as the stored data's platform does: every character up to U+0020 at both ends.
QString trim(const QString& text);

// The index fields of `u` from the column resolution; every other index -1.
void applyColumns(KordonixDB::TUserData& u, const ColumnResolution& columns);

// Words of a full name: split at blanks and line breaks outside a pair of double or
// single quotes (the quotes stay), runs of separators count as one.
QStringList SplitFullName(const QString& text);

// True when `date` parses in `dateFormat` and now (Clock) is not earlier than its midnight.
bool CheckLockDate(const QString& date, const QString& dateFormat);

// The last, first and middle name as the row's cells give them: the full name's words,
// each replaced by its own mapped column, even an empty one. `u`'s index fields say which
// columns are mapped.
struct Names {
    QString last, first, middle;
    // The non-empty parts, separated by single blanks.
    QString joined() const;
};
Names readNames(const RowCells& cells, const KordonixDB::TUserData& u);

// Clears `u` and fills it from the row's cells; the index fields of `u` (from the same
// resolution as `cells`) say which fields are mapped.
RowFlags readRow(const RowCells& cells, KordonixDB::TUserData& u, const RowFormats& formats);

} // namespace RowReader
