/*
 * Converts spreadsheet numbers into calendar days and into General-format text. Doubles are first
 * reduced to at most 15 significant digits and a decimal exponent, which the two formatters lay
 * out in fixed or exponent form under different limits. generalValueOfDecimal() instead works on
 * digits already written as text, and returns a null string for a form it does not take.
 */
#include "source/readers/SpreadsheetValues.h"

#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace SpreadsheetValues {

// Serial 60 is a 29 February 1900 that the calendar never had, so QDate cannot produce it. Up to
// 59 the count starts from 31 December 1899, so 1 is 1 January 1900; after 60 the base lies a day
// earlier, so 61 is 1 March 1900.
CalendarDay serialDay(qint64 days, bool date1904) {
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days == 60)
        return {1900, 2, 29, 3}; // a Wednesday, between 28 February and 1 March
    else if (days <= 0)
        return {};
    else if (days < 60)
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    return {date.year(), date.month(), date.day(), date.dayOfWeek()};
}

QDate serialDate(qint64 days, bool date1904) {
    // Serial 60 shares the date of serial 59, as QDate has no 29 February 1900.
    if (!date1904 && days == 60)
        return QDate(1900, 2, 28);
    if (!date1904 && days <= 0)
        return QDate(1899, 12, 31);
    const CalendarDay d = serialDay(days, date1904);
    return QDate(d.year, d.month, d.day);
}

Significant significant(double value) {
    Significant s;
    char buf[40];
    // The scientific form with 14 decimals: 15 significant digits, correctly rounded, and
    // (unlike printf) the same whatever the C library's locale.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            s.digits[s.count++] = *p;
    // from_chars accepts no '+', so it is stepped over: 1500 is written "1.50000000000000e+03" and
    // ends as digits "15" with exponent 3.
    if (p < res.ptr)
        std::from_chars(p + 1 + (p[1] == '+'), res.ptr, s.exponent);
    while (s.count > 1 && s.digits[s.count - 1] == '0')
        --s.count;
    return s;
}

namespace {

// Appends the digits in fixed form.
void appendFixed(QString& out, const Significant& s, QStringView point) {
    const QLatin1StringView digits(s.digits, s.count);
    // The exponent places the first digit: "125" becomes 0.0125 at -2, 12.5 at 1 and 125000 at 5.
    if (s.exponent < 0) {
        out += u'0';
        out += point;
        out += QString(-s.exponent - 1, u'0');
        out += digits;
    } else if (s.count <= s.exponent + 1) {
        out += digits;
        out += QString(s.exponent + 1 - s.count, u'0');
    } else {
        out += digits.first(s.exponent + 1);
        out += point;
        out += digits.sliced(s.exponent + 1);
    }
}

// Appends the mantissa of the exponent form: d or d<point>ddd.
void appendMantissa(QString& out, const Significant& s, QStringView point) {
    out += QChar::fromLatin1(s.digits[0]);
    if (s.count > 1) {
        out += point;
        out += QLatin1StringView(s.digits + 1, s.count - 1);
    }
}

} // namespace

QString generalValue(double value, QStringView point) {
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return u"0"_s;
    const Significant s = significant(value);
    QString out;
    if (value < 0)
        out += u'-';
    // Tested on the rounded digits. Exponents -5 to 14 stay fixed, so 0.00001 is written out and
    // 0.000001 becomes 1E-6.
    if (s.exponent >= 15 || s.exponent < -5) {
        appendMantissa(out, s, point);
        out += u'E';
        out += QString::number(s.exponent);
    } else {
        appendFixed(out, s, point);
    }
    return out;
}

QString generalDisplay(double value, QStringView point, QStringView minus) {
    if (!std::isfinite(value))
        return u"#NUM!"_s;
    if (value == 0)
        return u"0"_s;
    const double a = std::fabs(value);
    QString out;
    if (value < 0)
        out += minus;
    // Whole values below 1e15 fit a qint64 exactly, so no digits need to be extracted.
    if (a < 1e15 && a == std::floor(a)) {
        out += QString::number(qint64(a));
        return out;
    }
    const Significant s = significant(value);
    if (a >= 1e15 || a < 1e-9) {
        appendMantissa(out, s, point);
        out += u'E';
        out += s.exponent < 0 ? u'-' : u'+';
        // Matters for a value just under 1e-9 whose digits round up, which gives 1E-09.
        if (std::abs(s.exponent) < 10)
            out += u'0';
        out += QString::number(std::abs(s.exponent));
    } else {
        appendFixed(out, s, point);
    }
    return out;
}

QString generalValueOfDecimal(std::string_view v, QStringView point) {
    if (point.size() != 1)
        return {};
    std::size_t i = v.starts_with('-') ? 1 : 0;
    const std::size_t intBegin = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i;
    const std::size_t intLength = i - intBegin;
    if (intLength == 0 || (intLength > 1 && v[intBegin] == '0'))
        return {};
    // The zero before the point is not significant: "0.0012" counts two leading zeros and two
    // significant digits.
    std::size_t significantDigits = v[intBegin] == '0' ? 0 : intLength, leadingZeros = 0;
    std::size_t pointAt = std::string_view::npos;
    if (i < v.size() && v[i] == '.') {
        pointAt = i++;
        const std::size_t fracBegin = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        // A last digit other than '0' also guarantees that the loop over leading zeros below
        // stops.
        if (i == fracBegin || v[i - 1] == '0')
            return {};
        if (significantDigits == 0) {
            while (v[fracBegin + leadingZeros] == '0')
                ++leadingZeros;
            significantDigits = i - fracBegin - leadingZeros;
        } else {
            significantDigits += i - fracBegin;
        }
    } else if (significantDigits == 0) {
        return v == "0" ? u"0"_s : QString(); // "-0" is 0
    }
    // These limits match the fixed form of generalValue(): four leading zeros, as in 0.00001, mean
    // exponent -5. Text with an exponent part stops short of v.size() and is turned away.
    if (i != v.size() || significantDigits > 15 || intLength > 15 || leadingZeros > 4)
        return {};
    QString out = QString::fromLatin1(v.data(), qsizetype(v.size()));
    if (pointAt != std::string_view::npos)
        out[qsizetype(pointAt)] = point.front();
    return out;
}

} // namespace SpreadsheetValues
