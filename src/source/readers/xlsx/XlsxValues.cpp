/*
 * Rules for the values of XLSX cells: whether a number format shows a date, how a date serial is
 * written as text, and how escaped characters are restored. The functions keep no state. A number
 * format is judged once per cell format, and its answer decides whether a cell's number goes to
 * dateText.
 */
#include "source/readers/xlsx/XlsxValues.h"

#include "shell/LocalFormats.h"
#include "source/readers/SpreadsheetValues.h"

#include <QDate>
#include <QLocale>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace XlsxValues {

bool isDateFormat(int id, QStringView code) {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (id < 164 && code.isEmpty())
        return false;
    // The first date or time letter outside quotes, escapes and brackets decides: "yyyy-mm" is a
    // date, while 0.00 "days" is not because the quoted text is skipped.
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
            // Equal first and last letters tell [h] and [mm] from [Red], which starts with r and
            // ends with d.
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
    // 2958465 is 9999-12-31 in the 1900 date system, the last day accepted.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    // The value's time rounds to the nearest second (a date-time value turned into text);
    // an XLS cell's format shows its seconds cut, as the spreadsheet displays them.
    double days = std::floor(serial);
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    // Rounding can reach a full day: 45292.999999 gives 86400 seconds and becomes midnight of day
    // 45293.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QDate date = SpreadsheetValues::serialDate(qint64(days), date1904);
    QString text = LocalFormats::shortDate(date);
    // A time of exactly midnight is left out, so a whole serial shows the date alone.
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
        // The form is _xHHHH_, seven characters with four hex digits. An escaped underscore
        // protects what follows: "_x005F_x000D_" becomes the plain text "_x000D_", because
        // scanning resumes after the decoded part.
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
