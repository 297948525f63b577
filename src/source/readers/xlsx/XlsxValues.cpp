#include "source/readers/xlsx/XlsxValues.h"

#include "shell/LocalFormats.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace XlsxValues {

QString generalNumber(double value) {
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return u"0"_s;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value); // 15 significant digits, rounded
    // buf: [-]d.dddddddddddddde[+-]x
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    QString digits;
    digits += QLatin1Char(p[0]);
    for (const char* q = p + 2; *q && *q != 'e'; ++q)
        digits += QLatin1Char(*q);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const QString point = QLocale().decimalPoint();
    QString out = negative ? u"-"_s : QString();
    if (exponent >= 15 || exponent < -5) {
        out += digits.front();
        if (digits.size() > 1)
            out += point + digits.mid(1);
        out += u'E' + QString::number(exponent);
    } else if (exponent < 0) {
        out += u"0"_s + point + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        out += digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        out += digits.left(exponent + 1) + point + digits.mid(exponent + 1);
    }
    return out;
}

bool isDateFormat(int id, QStringView code) {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (id < 164 && code.isEmpty())
        return false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            // Elapsed time ([h], [mm], [ss]) is a time; colours, conditions and locales are not.
            const QStringView inner = code.sliced(i + 1, close - i - 1);
            if (!inner.isEmpty() && inner.front().toLower() == inner.back().toLower() &&
                QStringView(u"hms").contains(inner.front().toLower()))
                return true;
            i = close;
        } else if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's') {
            return true;
        }
    }
    return false;
}

QString dateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    double days = std::floor(serial);
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days < 60) // the 1900 system counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(qint64(days));
    else if (days == 60)
        date = QDate(1900, 2, 28);
    else
        date = QDate(1899, 12, 30).addDays(qint64(days));
    QString text = LocalFormats::shortDate(date);
    if (seconds != 0)
        text += u' ' + LocalFormats::longTime(QTime(0, 0).addSecs(int(seconds)));
    return text;
}

QString unescapeText(QString text) {
    if (!text.contains(u"_x"_s))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = text.sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace XlsxValues
