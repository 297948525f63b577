#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates and times "in the system's format": local short date and long time.
namespace LocalFormats {

QString shortDate(const QDate& d);
QString longTime(const QTime& t);
// Short date, a blank, long time: the form of log headers and of LastUpdate.
QString dateTime(const QDateTime& dt);
// Reads text written by dateTime(); also accepts the ISO form.
std::optional<QDateTime> parseDateTime(const QString& text);
// A file's last-write time in local time, to whole seconds (what dateTime() keeps).
QDateTime fileTime(const QString& path);
// Reads a short date, day and month with or without their leading zeros; where the format
// has a two-digit year it is taken within 50 years of today, and four digits read as such.
std::optional<QDate> parseShortDate(const QString& text);

} // namespace LocalFormats
