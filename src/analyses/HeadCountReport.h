#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The head-count table as an HTML document: UTF-8, one table, the rows in order with the
// header row first, every text escaped.
namespace HeadCountReport {

// `title` heads the page, `subtitle` (when not empty) stands below it.
QString html(const QList<QStringList>& rows, const QString& title, const QString& subtitle = {});

// The report's file name: the date in the system's short format + ".html", made safe as
// a file name (a short format with "/" stays one name).
QString fileName(const QDate& date);

} // namespace HeadCountReport
