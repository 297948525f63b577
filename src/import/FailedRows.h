#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class WorkingTable;

// The rows a run could not import, written so that they can be fixed and loaded again:
// the header rows of the source, then each failed row with all its cells in the source's
// column order and its reason in one added last column.
namespace FailedRows {

struct Row {
    int row = 0;    // table row
    QString reason; // in the operator's words
};

// How the file is written: a CSV source keeps its delimiter and encoding; other sources
// (and a CSV that cannot be read back) give ";" in the 8-bit code page.
struct Form {
    enum class Encoding { CodePage, Utf8, Utf8Mark, Utf16LEMark, Utf16BEMark };
    char16_t delimiter = u';';
    Encoding encoding = Encoding::CodePage;
};
Form formOf(const QString& sourcePath);

// The file's bytes: rows 1..headerRows of `table`, then `rows`, every line with the same
// number of fields, each field quoted, lines ending in CR LF. Text the code page cannot
// hold is written in UTF-8 with a mark instead, so nothing is lost.
QByteArray render(const WorkingTable& table, int headerRows, const QList<Row>& rows, Form form);

// "hh_mm_ss_dd_MM_yyyy_Failed.csv" of now, next to the executable.
QString filePath();

// Writes the file; the path written, or empty with `error` set.
QString save(const WorkingTable& table, int headerRows, const QList<Row>& rows,
             const QString& sourcePath, QString* error);

} // namespace FailedRows
