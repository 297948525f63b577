#pragma once

#include "KordonixDB/Connection.h"
#include "support/TempFolder.h"

#include <QString>
#include <ostream>

// A fresh sandbox ACS database in a temporary folder, opened through one of the two
// paths the program supports: QSQLITE, or QODBC with the SQLite ODBC driver (registered
// in a private odbcinst.ini, so the machine's ODBC set-up is not touched).
enum class SandboxDriver { Sqlite, Odbc };

inline std::ostream& operator<<(std::ostream& os, SandboxDriver d) {
    return os << (d == SandboxDriver::Sqlite ? "QSQLITE" : "QODBC");
}
inline const char* driverName(SandboxDriver d) {
    return d == SandboxDriver::Sqlite ? "QSQLITE" : "QODBC";
}

class SandboxDatabase {
public:
    explicit SandboxDatabase(SandboxDriver driver, bool sample = true);

    QString file() const { return m_file; }
    // The connection string that opens this sandbox through the chosen driver.
    QString connectionString() const;
    static QString connectionString(SandboxDriver driver, const QString& file);
    KordonixDB::Connection& connection() { return m_connection; }

    // Runs fixture SQL (no outside values) on the open connection; fails the test on error.
    void exec(const QString& sql);
    // First column of the first row of `sql`, as text; empty when no row.
    QString scalar(const QString& sql);
    int count(const QString& sql) { return scalar(sql).toInt(); }

    // A digest of every row of every table of the SQLite file `file`, read through a
    // connection of its own (so rows still in the write-ahead log count): equal digests,
    // equal contents. Empty when the file cannot be read.
    static QByteArray contentDigest(const QString& file);

    // Registers the SQLite ODBC driver for this process; the driver name to use.
    static QString odbcDriverName();

private:
    TempFolder m_folder;
    SandboxDriver m_driver;
    QString m_file;
    KordonixDB::Connection m_connection;
};
