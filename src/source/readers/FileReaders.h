#pragma once

#include <QString>
#include <QStringList>

class WorkingTable;

// The loading entry of "Открыть файл": picks the reader by the file's extension, compared
// in lower case, and loads the file into the table from (0, 0). Returns false, leaving the
// table alone, when no reader takes the extension. A reader's failure raises ReaderError.
namespace FileReaders {

bool canLoad(const QString& path);
// `sheet` is the 1-based sheet number for workbooks that have a sheet choice (0: the first).
bool load(const QString& path, WorkingTable& table, int sheet = 0);

// Whether the file's format has a sheet choice (".xls").
bool hasSheetChoice(const QString& path);
// The workbook's sheet names in workbook order; empty for formats without a sheet choice.
QStringList sheetNames(const QString& path);

} // namespace FileReaders
