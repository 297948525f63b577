#pragma once

#include <QByteArray>
#include <QString>

class WorkingTable;

// Reads the active sheet of an ".xlsx" workbook (LoadFromXLS) straight from its Office Open
// XML package: the used range's top-left cell goes to (0, 0) and the table gets exactly
// the range's rows and columns; each value becomes text by its type (text unchanged,
// numbers in general form, dates in the locale's short form, errors empty). Failure raises
// ReaderError("Incorrect Excel file"), with the reason appended for a refused bomb.
namespace XlsxReader {

void load(const QString& path, WorkingTable& table);
void loadBytes(QByteArray bytes, WorkingTable& table);

} // namespace XlsxReader
