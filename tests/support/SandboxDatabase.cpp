#include "support/SandboxDatabase.h"

#include "database/Sandbox.h"
#include "support/SqliteOdbc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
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

QByteArray SandboxDatabase::contentDigest(const QString& file) {
    const QString name = u"digest-"_s + QUuid::createUuid().toString();
    QByteArray digest;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QSqlQuery tables(db);
        bool ok = db.open() && tables.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                           u"ORDER BY name"_s);
        QStringList names;
        while (ok && tables.next())
            names << tables.value(0).toString();
        for (const QString& table : names) {
            QSqlQuery rows(db);
            // Table names come from the file itself, quoted as identifiers.
            QString quoted = table;
            quoted.replace(u'"', u"\"\""_s);
            ok = ok && rows.exec(u"SELECT * FROM \""_s + quoted + u'"');
            // Rows in a fixed order whatever order the file returns them in.
            QList<QByteArray> lines;
            while (ok && rows.next()) {
                QByteArray line;
                for (int c = 0; c < rows.record().count(); ++c)
                    line += (rows.isNull(c) ? QByteArray("\x1e") : rows.value(c).toByteArray()) +
                            '\x1f';
                lines.append(line);
            }
            std::sort(lines.begin(), lines.end());
            hash.addData(table.toUtf8() + '\n');
            for (const QByteArray& line : lines)
                hash.addData(line + '\n');
        }
        if (ok)
            digest = hash.result();
    }
    QSqlDatabase::removeDatabase(name);
    return digest;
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
