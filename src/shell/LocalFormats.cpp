#include "shell/LocalFormats.h"

#include "shell/Clock.h"

#include <QFileInfo>
#include <QLocale>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isZoneSeparator(QChar c) {
    return c.isSpace() || c == u',' || c == u'(' || c == u')' || c == u'[' || c == u']';
}

// Qt's long time format carries a time-zone name ("t"); the system's long time does not.
// The zone goes with the separators around it ("HH:mm:ss, t" in be_BY, "h:mm:ss AP t").
QString withoutZone(const QString& format) {
    QString f = format;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f.at(i) == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || f.at(i) != u't')
            continue;
        qsizetype b = i, e = i;
        while (e < f.size() && f.at(e) == u't')
            ++e;
        while (b > 0 && isZoneSeparator(f.at(b - 1)))
            --b;
        while (e < f.size() && isZoneSeparator(f.at(e)))
            ++e;
        // Keep one blank where the zone stood between two fields.
        const bool between = b > 0 && e < f.size();
        f.replace(b, e - b, between ? u" "_s : QString());
        i = b;
    }
    return f.trimmed();
}

QString longTimeFormat() {
    return withoutZone(QLocale().timeFormat(QLocale::LongFormat));
}

// True when the format's year field has two digits ("yy" but not "yyyy").
bool hasTwoDigitYear(const QString& format) {
    return format.contains(u"yy"_s) && !format.contains(u"yyyy"_s);
}

// Qt reads "yy" as 19yy; take the year within 50 years of today instead.
QDate windowedYear(const QDate& date) {
    const int thisYear = Clock::now().date().year();
    int year = thisYear - thisYear % 100 + date.year() % 100;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return QDate(year, date.month(), date.day());
}

QDateTime windowedYear(const QDateTime& dt) {
    const QDate d = windowedYear(dt.date());
    return d.isValid() ? QDateTime(d, dt.time()) : QDateTime();
}

// `text` read with `format`; a two-digit year windowed, a four-digit one read as such.
// T is QDate or QDateTime.
template <class T> T readWith(const QLocale& loc, const QString& text, const QString& format) {
    const auto read = [&loc, &text](const QString& f) {
        if constexpr (std::is_same_v<T, QDate>)
            return loc.toDate(text, f);
        else
            return loc.toDateTime(text, f);
    };
    if (!hasTwoDigitYear(format))
        return read(format);
    const T two = read(format);
    if (two.isValid())
        return windowedYear(two);
    QString fourDigits = format;
    fourDigits.replace(u"yy"_s, u"yyyy"_s);
    return read(fourDigits);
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
    QString t = text.trimmed();
    // Earlier versions left the zone's separator behind ("10:19:31," in be_BY).
    while (!t.isEmpty() && isZoneSeparator(t.back()))
        t.chop(1);
    if (t.isEmpty())
        return std::nullopt;
    QLocale loc;
    const QString date = loc.dateFormat(QLocale::ShortFormat);
    QDateTime dt = readWith<QDateTime>(loc, t, date + u' ' + longTimeFormat());
    if (!dt.isValid())
        dt = readWith<QDateTime>(loc, t,
                                 date + u' ' + withoutZone(loc.timeFormat(QLocale::ShortFormat)));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, u"dd.MM.yyyy H:mm:ss"_s);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<QDate> parseShortDate(const QString& text) {
    const QLocale loc;
    const QString t = text.trimmed();
    const QString format = loc.dateFormat(QLocale::ShortFormat);
    QDate d = readWith<QDate>(loc, t, format);
    if (!d.isValid()) {
        QString loose = format;
        loose.replace(u"dd"_s, u"d"_s).replace(u"MM"_s, u"M"_s);
        d = readWith<QDate>(loc, t, loose);
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QDateTime fileTime(const QString& path) {
    QDateTime t = QFileInfo(path).lastModified();
    return t.addMSecs(-t.time().msec());
}

} // namespace LocalFormats
