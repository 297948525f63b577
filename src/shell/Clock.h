#pragma once

#include <QDateTime>
#include <functional>

// Current local time; tests replace the source to cross midnight or pin a date.
namespace Clock {

QDateTime now();
// Now as "yyyy-MM-dd hh:mm:ss", the form the database's time columns take. Kept for the
// second it names: a run stamps many rows, and each reading of the local time looks at the
// time zone.
QString stampText();
// Today's local date, kept for the second in the same way: the day's log asks per line.
QDate today();
void setSource(std::function<QDateTime()> source); // empty restores the system clock

} // namespace Clock
