#include "shell/LocalFormats.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's long time format carries a time-zone name ("t"); the system's long time does not.
QString longTimeFormat() {
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    f.remove(u't');
    return f.trimmed();
}

} // namespace

namespace LocalFormats {

QString shortDate(const QDate& d) {
    return QLocale().toString(d, QLocale::ShortFormat);
}

QString longTime(const QTime& t) {
    return QLocale().toString(t, longTimeFormat());
}

QString dateTime(const QDateTime& dt) {
    return shortDate(dt.date()) + u' ' + longTime(dt.time());
}

std::optional<QDateTime> parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QLocale loc;
    const QString fmt = loc.dateFormat(QLocale::ShortFormat) + u' ' + longTimeFormat();
    QDateTime dt = loc.toDateTime(t, fmt);
    if (!dt.isValid())
        dt = loc.toDateTime(t, loc.dateFormat(QLocale::ShortFormat) + u' ' +
                                   loc.timeFormat(QLocale::ShortFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, u"dd.MM.yyyy H:mm:ss"_s);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace LocalFormats
