#pragma once

#include <QString>
#include <QStringView>

// How the XLSX reader turns a cell's stored value into text: by the value's type, not by
// the cell's display format.
namespace XlsxValues {

// General form: at most 15 significant digits, the locale's decimal separator, exponent
// form ("1,23456789012346E16") for 16 or more integer digits and below 0.00001.
QString generalNumber(double value);
// Whether a number format shows a date or time (built-in id or format code).
bool isDateFormat(int numFmtId, QStringView formatCode);
// A date serial number as the locale's short date, plus the long time unless midnight.
// Nothing for a serial outside the calendar.
QString dateText(double serial, bool date1904);
// The _xHHHH_ escapes of the file format (a carriage return is written _x000D_).
QString unescapeText(QString text);

} // namespace XlsxValues
