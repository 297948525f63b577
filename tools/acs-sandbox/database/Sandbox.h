#pragma once

#include <QString>

// The sandbox ACS database: a SQLite file with the ACS tables and columns the program
// uses, in the ACS's column order (rows inserted by position depend on it).
namespace KordonixDB::Sandbox {

inline constexpr const char16_t* kVersion = u"3.2.15";

// Creates `file` (which must not exist) in WAL mode with the "version" variable;
// `sample` adds reference data to import into. False and `error` on failure.
bool create(const QString& file, bool sample, QString* error = nullptr);

// The connection string that opens `file`.
QString connectionString(const QString& file);

// Writes ConectionStringKX (protected) for `file` into DIR/DoziVuvaviRevav.ini, keeping
// the file's other lines.
bool writeSettings(const QString& dir, const QString& file, QString* error = nullptr);

} // namespace KordonixDB::Sandbox
