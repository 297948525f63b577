#pragma once

#include <QDate>
#include <QString>
#include <optional>

class Workspace;

// "Анализ по дате увольнения": employees whose dismissal date (the additional text field
// FieldTermination as the settings file held it at start) lies before the date of
// "Граничная дата анализа" become candidates. Changes nothing in the database.
namespace DismissalDate {

// A dismissal value read by the system's short date format (one-digit day and month
// accepted; a two-digit year within 50 years of today, four digits too, as LastUpdate is
// read); nullopt when it is not such a date.
std::optional<QDate> readDate(const QString& value);

void run(Workspace& ws);

} // namespace DismissalDate
