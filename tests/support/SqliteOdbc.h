#pragma once

#include <QString>

// The SQLite ODBC driver registered for this process only (a private odbcinst.ini through
// ODBCSYSINI), so that sandbox databases open through QODBC without touching the machine's
// ODBC set-up. Shared by the tests and the benchmarks.
namespace SqliteOdbc {

// Before the driver is registered: the driver manager traces every call into `file`.
// False when the driver was registered already.
bool traceTo(const QString& file);
// The registered driver's name; empty when the driver is not installed.
QString driverName();
// An ODBC connection string opening the sandbox FILE through that driver.
QString connectionString(const QString& file);

} // namespace SqliteOdbc
