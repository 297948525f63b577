#include "support/SandboxDatabase.h"

#include "KordonixDB/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString findSqliteOdbcDriver() {
    const QStringList dirs{u"/usr/lib/x86_64-linux-gnu/odbc"_s, u"/usr/lib/aarch64-linux-gnu/odbc"_s,
                           u"/usr/lib/odbc"_s, u"/usr/local/lib"_s, u"/usr/lib64"_s};
    for (const QString& d : dirs) {
        const QString f = d + u"/libsqlite3odbc.so"_s;
        if (QFile::exists(f))
            return f;
    }
    return {};
}

} // namespace

QString SandboxDatabase::odbcDriverName() {
    static const QString name = [] {
        static QTemporaryDir dir;
        const QString driver = findSqliteOdbcDriver();
        QFile ini(dir.filePath(u"odbcinst.ini"_s));
        if (driver.isEmpty() || !ini.open(QIODevice::WriteOnly))
            return QString();
        ini.write("[KXSQLite3]\nDescription=SQLite3 ODBC driver for the sandbox tests\nDriver=");
        ini.write(driver.toLocal8Bit());
        ini.write("\n");
        ini.close();
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        return u"KXSQLite3"_s;
    }();
    return name;
}

QString SandboxDatabase::connectionString(SandboxDriver driver, const QString& file) {
    if (driver == SandboxDriver::Sqlite)
        return KordonixDB::Sandbox::connectionString(file);
    return u"Driver={"_s + odbcDriverName() + u"};Database="_s + file + u";Timeout=5000"_s;
}

QString SandboxDatabase::connectionString() const { return connectionString(m_driver, m_file); }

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
        ADD_FAILURE() << "fixture SQL failed: " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
}

QString SandboxDatabase::scalar(const QString& sql) {
    QSqlQuery q(m_connection.database());
    if (!q.exec(sql)) {
        ADD_FAILURE() << "fixture SQL failed: " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}
