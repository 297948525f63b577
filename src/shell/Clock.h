#pragma once

#include <QDateTime>
#include <functional>

// Current local time; tests replace the source to cross midnight or pin a date.
namespace Clock {

QDateTime now();
void setSource(std::function<QDateTime()> source); // empty restores the system clock

} // namespace Clock
