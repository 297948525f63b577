#include "support/SandboxDatabase.h"

#include "database/Sandbox.h"
#include "support/SqliteOdbc.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

QString SandboxDatabase::odbcDriverName() {
    return SqliteOdbc::driverName();
}

QString SandboxDatabase::connectionString(SandboxDriver driver, const QString& file) {
    if (driver == SandboxDriver::Sqlite)
        return KordonixDB::Sandbox::connectionString(file);
    return SqliteOdbc::connectionString(file);
}

QString SandboxDatabase::connectionString() const {
    return connectionString(m_driver, m_file);
}

SandboxDatabase::SandboxDatabase(SandboxDriver driver, bool sample)
    : m_driver(driver), m_file(m_folder.file(u"acs.db"_s)) {
    QString error;
    if (!KordonixDB::Sandbox::create(m_file, sample, &error))
        ADD_FAILURE() << "sandbox not created: " << error.toStdString();
    if (driver == SandboxDriver::Odbc && odbcDriverName().isEmpty())
        ADD_FAILURE() << "SQLite ODBC driver (libsqliteodbc) not installed";
    if (!m_connection.open(connectionString()))
        ADD_FAILURE() << "sandbox not opened: " << m_connection.lastError().toStdString();
}

void SandboxDatabase::exec(const QString& sql) {
    QSqlQuery q(m_connection.database());
    if (!q.exec(sql))
        ADD_FAILURE() << "fixture SQL failed: " << q.lastError().text().toStdString() << "\n"
                      << sql.toStdString();
}

QString SandboxDatabase::scalar(const QString& sql) {
    QSqlQuery q(m_connection.database());
    if (!q.exec(sql)) {
        ADD_FAILURE() << "fixture SQL failed: " << q.lastError().text().toStdString() << "\n"
                      << sql.toStdString();
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}
