#pragma once

#include <QString>

// The SQLite ODBC driver registered for this process only (a private odbcinst.ini through
// ODBCSYSINI), so that sandbox databases open through QODBC without touching the machine's
// ODBC set-up. Shared by the tests and the benchmarks.
namespace SqliteOdbc {

// The registered driver's name; empty when the driver is not installed.
QString driverName();
// An ODBC connection string opening the sandbox FILE through that driver.
QString connectionString(const QString& file);

} // namespace SqliteOdbc
