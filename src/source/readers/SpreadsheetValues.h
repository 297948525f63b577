#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <string_view>

// The rules the XLSX and XLS readers share for stored values: date serial numbers and the
// General rendering of numbers.
namespace SpreadsheetValues {

// A day as the spreadsheet's calendar names it. The 1900 system counts from 1 January 1900
// as day 1 and takes 1900 for a leap year: day 60 is a 29 February 1900 that never was, and
// day 0 (or less) is "0 January 1900". The 1904 system counts from 1 January 1904 as day 0.
struct CalendarDay {
    int year = 1900, month = 1, day = 0;
    int weekday = 6; // 1 = Monday
};
CalendarDay serialDay(qint64 days, bool date1904);
// The same as a date: the two days of the 1900 system that the calendar lacks give the real
// day before them (28 February 1900, 31 December 1899).
QDate serialDate(qint64 days, bool date1904);

// Up to 15 significant digits of |value| (> 0, finite), rounded to nearest, without trailing
// zeros: digits d1 d2 ... stand for d1.d2... x 10^exponent.
struct Significant {
    char digits[16];
    int count = 0;
    int exponent = 0;
};
Significant significant(double value);

// The General form of a number, in two kinds that differ on purpose. generalValue is the
// text a cell's value converts to (the XLSX rule: a value by its type, not by its display
// format): exponent form from 1E15 up and below 1E-5, written "1,5E16" and "1E-6";
// nothing for a value that is not finite. generalDisplay is what a General cell shows in
// the spreadsheet (the XLS rule: values rendered through the cell's format): exponent form
// from 1E15 up and below 1E-9, written "1,5E+16" and "1E-09"; "#NUM!" for a value that
// is not finite. Both give at most 15 significant digits with `point` as the separator and
// the same text for every value between 1E-5 and 1E15.
QString generalValue(double value, QStringView point);
QString generalDisplay(double value, QStringView point, QStringView minus);
// generalValue of a number stored as text, when the text is a short plain decimal (at most
// 15 significant digits, no exponent, no superfluous zeros) and so already its General
// form bar the separator: a fast path for the common case; a null text otherwise.
QString generalValueOfDecimal(std::string_view stored, QStringView point);

} // namespace SpreadsheetValues
