#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class WorkingTable;

// A data file opened by the reader of its format, once per file: the loading entry of
// "Открыть файл" keeps it while the operator switches sheets. Failures raise ReaderError
// with the operator's message, from open() or from load().
class FileReader {
public:
    virtual ~FileReader() = default;

    // The reader for the file's extension, compared in lower case (".xls", ".xlsx", ".csv",
    // ".xml"); null for any other extension. A workbook with a sheet choice is read here.
    static std::unique_ptr<FileReader> open(const QString& path);
    static bool canOpen(const QString& path);

    // Whether the format has a sheet choice (".xls").
    virtual bool hasSheetChoice() const { return false; }
    // The sheet names in workbook order; empty for formats without a sheet choice.
    virtual QStringList sheetNames() const { return {}; }
    // Loads the sheet at the 0-based position `sheet` (ignored without a sheet choice) into
    // the table from (0, 0).
    virtual void load(int sheet, WorkingTable& table) = 0;
};
