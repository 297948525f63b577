#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class FileReader;
class WorkingTable;

// Reader of Excel 97-2003 workbooks (BIFF8 in a compound file). Both calls read the whole
// file on the calling thread; a missing, damaged or unsupported file raises ReaderError
// with a message for the operator. Text is rendered with the default QLocale.

// The names of the workbook's sheets in workbook order.
QStringList LoadSheetNames(const QString& path);

// Reads sheet `sheetNumber` (1-based; 0 or less means 1) into `table`: sheet row r, column c
// at table cell (c-1, r-1), counts set to the last used row and column (grown to hold the
// anchored pictures). The table is only written once the sheet has been read completely.
void XLSImport(const QString& path, int sheetNumber, WorkingTable& table);

namespace xls {
// The workbook opened once: the file is read and its globals parsed here, each sheet on
// load (0-based position); pictures that cannot be decoded are dropped.
std::unique_ptr<FileReader> openWorkbook(const QString& path);
// The same from the bytes of a file (tests, fuzzing); the file's bytes are released as soon
// as the workbook stream is out of them.
QStringList sheetNamesFromBytes(QByteArray file);
void importFromBytes(QByteArray file, int sheetNumber, WorkingTable& table);
} // namespace xls
