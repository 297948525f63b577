/*
 * Builds the page by appending to one string: head and styles, heading, optional subtitle, then
 * the table row by row. Nothing is written to disk here, so whoever saves the text must encode it
 * as UTF-8 to match the charset it declares.
 */
#include "analyses/HeadCountReport.h"

#include "shell/LocalFormats.h"
#include "shell/SafeFileName.h"

using namespace Qt::Literals::StringLiterals;

namespace HeadCountReport {

QString html(const QList<QStringList>& rows, const QString& title, const QString& subtitle) {
    QString out;
    out += u"<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>"_s +
           title.toHtmlEscaped() + u"</title>\n"_s;
    // The last two rules go by position: a row's last cell is right-aligned and the last row is
    // bold, so counts belong in the last column and a total in the last row. With a header row
    // alone neither applies, as its cells are th.
    out += u"<style>\n"
           u"body { font-family: Tahoma, Verdana, sans-serif; font-size: 10pt; margin: 16px; }\n"
           u"h1 { font-size: 12pt; margin-bottom: 4px; }\n"
           u"p { color: #555; margin-top: 0; }\n"
           u"table { border-collapse: collapse; }\n"
           u"th, td { border: 1px solid #999; padding: 3px 8px; }\n"
           u"th { background: #e4e8ee; text-align: left; }\n"
           u"td:last-child { text-align: right; }\n"
           u"tr:last-child td { font-weight: bold; }\n"
           u"</style>\n</head>\n<body>\n<h1>"_s +
           title.toHtmlEscaped() + u"</h1>\n"_s;
    if (!subtitle.isEmpty())
        out += u"<p>"_s + subtitle.toHtmlEscaped() + u"</p>\n"_s;
    out += u"<table>\n"_s;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString cell = r == 0 ? u"th"_s : u"td"_s;
        out += u"<tr>"_s;
        for (const QString& text : rows[r])
            out += u'<' + cell + u'>' + text.toHtmlEscaped() + u"</"_s + cell + u'>';
        out += u"</tr>\n"_s;
    }
    out += u"</table>\n</body>\n</html>\n"_s;
    return out;
}

QString fileName(const QDate& date) {
    return safeFileName(LocalFormats::shortDate(date) + u".html"_s);
}

} // namespace HeadCountReport
