#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class WorkingTable;

// Reads a CSV file into the working table (LoadFromCSV): the delimiter is detected anew for
// every file, quoted fields may span lines, every line becomes one row from row 0. The
// table's rows are set to the number of lines; its columns are raised to the widest line,
// never lowered. Failure raises ReaderError with the operator's message.
namespace CsvReader {

void load(const QString& path, WorkingTable& table);
// The same from bytes already in memory; a zero-length input leaves the table unchanged.
void loadBytes(QByteArray bytes, WorkingTable& table);
// The same read from a seekable device window by window, `chunk` bytes at a time (the
// minimum; a longer line widens the window).
void loadDevice(QIODevice& device, WorkingTable& table, qsizetype chunk = qsizetype(1) << 20);

} // namespace CsvReader
