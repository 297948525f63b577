#pragma once

#include <QString>
#include <QStringList>

// What a stored connection string asks for. Operators keep OLE DB strings for SQL Server;
// "Provider=SQLite;Data Source=FILE[;Busy Timeout=S]" names a sandbox database; "Driver=…"/"DSN=…"
// is an ODBC string used as given. Nothing here logs or returns the string in an error text.
namespace KordonixDB::ConnectionString {

enum class Kind { Invalid, Sandbox, Odbc };

struct Target {
    Kind kind = Kind::Invalid;
    QString sandboxFile;         // Sandbox (also over ODBC): absolute path of the database file
    int busyTimeoutSeconds = 0;  // Sandbox: "Busy Timeout" (1..3600 s), else the default
    QString odbc;                // Odbc: the string for the ODBC driver manager (a secret)
    bool sqliteOverOdbc = false; // Odbc string whose driver is SQLite (sandbox through ODBC)
    QString problem;             // Invalid: why, without any value of the string
};

// Key=value pairs of an OLE DB or ODBC string; keys lower-cased and trimmed, values
// unquoted ('…' and "…" in OLE DB, {…} in ODBC).
QList<std::pair<QString, QString>> parsePairs(const QString& text);

// SQL Server ODBC drivers in order of preference, from the installed driver names:
// Microsoft's 18, then 17, then FreeTDS. Empty when none is installed.
QString pickSqlServerDriver(const QStringList& installedDrivers);
QStringList installedOdbcDrivers();

// Reads `text`; relative sandbox paths are taken against `baseDir`.
Target resolve(const QString& text, const QString& baseDir, const QStringList& installedDrivers);
Target resolve(const QString& text); // executable folder, drivers installed on this machine

// An ODBC attribute value, braced when it holds characters that end or quote a value.
QString odbcValue(const QString& value);

// The fields of the data-source dialog, read from and written to a stored string.
struct DataSource {
    bool sandbox = false;     // Provider=SQLite
    QString file;             // sandbox file
    QString server;           // Data Source
    QString database;         // Initial Catalog
    bool windowsAuth = false; // Integrated Security=SSPI
    QString user;
    QString password;
};
DataSource toDataSource(const QString& text);
// OLE DB form: "Provider=SQLOLEDB;…" or "Provider=SQLite;Data Source=FILE"; values that
// would end or quote a pair are double-quoted.
QString fromDataSource(const DataSource& ds);

inline constexpr int kConnectTimeoutSeconds = 5;
// Bounds each statement's execution (SQL_ATTR_QUERY_TIMEOUT on every statement handle).
inline constexpr int kCommandTimeoutSeconds = 120;
// How long a sandbox statement waits for another writer's lock before it fails.
inline constexpr int kSandboxBusyTimeoutSeconds = 30;

} // namespace KordonixDB::ConnectionString
