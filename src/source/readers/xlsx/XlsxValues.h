#pragma once

#include <QString>
#include <QStringView>

// How the XLSX reader turns a cell's stored value into text: by the value's type, not by
// the cell's display format. Numbers take SpreadsheetValues::generalValue.
namespace XlsxValues {

// Whether a number format shows a date or time (built-in id or format code).
bool isDateFormat(int numFmtId, QStringView formatCode);
// A date serial number as the locale's short date, plus the long time unless midnight.
// Nothing for a serial outside the calendar.
QString dateText(double serial, bool date1904);
// The _xHHHH_ escapes of the file format (a carriage return is written _x000D_).
QString unescapeText(QString text);

} // namespace XlsxValues
