#pragma once

#include <QString>
#include <exception>

// The reason behind a failure that the operator sees in the system's own words: one line
// on standard error ("kximport: <where>: <reason>"), so that a scheduler's mail or a
// terminal keeps it. Never pass a secret.
namespace ErrorReport {

void toStderr(const QString& where, const QString& reason);
// The same for an exception: KxError::text() or what() read as UTF-8.
void toStderr(const QString& where, const std::exception& e);

} // namespace ErrorReport
