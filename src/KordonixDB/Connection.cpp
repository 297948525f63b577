#include "KordonixDB/Connection.h"

#include "KordonixDB/ConnectionString.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

QAtomicInt g_connectionSerial;

QString errorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (!d.isEmpty() && !t.contains(d))
        t = t.isEmpty() ? d : d + u": "_s + t;
    return t;
}

} // namespace

Connection::Connection() : m_name(u"kx-db-%1"_s.arg(g_connectionSerial.fetchAndAddRelaxed(1))) {}

Connection::~Connection() {
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool Connection::open(const QString& connectionString) {
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    m_lastError.clear();
    const ConnectionString::Target t = ConnectionString::resolve(connectionString);
    switch (t.kind) {
    case ConnectionString::Kind::Sandbox:
        return openSandbox(t.sandboxFile);
    case ConnectionString::Kind::Odbc:
        return openOdbc(t.odbc, t.sqliteOverOdbc);
    case ConnectionString::Kind::Invalid:
        break;
    }
    m_lastError = t.problem;
    return false;
}

bool Connection::openSandbox(const QString& file) {
    m_dialect = Dialect(Dialect::Kind::Sqlite);
    // QSQLITE would create an empty database for a wrong path.
    if (!QFileInfo(file).isFile()) {
        m_lastError = u"файл БД не найден"_s;
        return false;
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(
        u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(ConnectionString::kSandboxBusyTimeoutSeconds * 1000));
    if (!m_db.open()) {
        m_lastError = errorText(m_db.lastError());
        return false;
    }
    QSqlQuery q(m_db);
    q.exec(u"PRAGMA synchronous=NORMAL"_s);
    return true;
}

bool Connection::openOdbc(const QString& odbc, bool sqlite) {
    m_dialect = Dialect(sqlite ? Dialect::Kind::Sqlite : Dialect::Kind::SqlServer);
    m_db = QSqlDatabase::addDatabase(u"QODBC"_s, m_name);
    m_db.setDatabaseName(odbc);
    if (!sqlite)
        m_db.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2"_s
                                   .arg(ConnectionString::kConnectTimeoutSeconds)
                                   .arg(ConnectionString::kCommandTimeoutSeconds));
    const bool ok = m_db.open();
    // The driver keeps the string; it is not needed after the open.
    m_db.setDatabaseName(QString());
    if (!ok) {
        m_lastError = errorText(m_db.lastError());
        return false;
    }
    if (sqlite) {
        QSqlQuery q(m_db);
        q.exec(u"PRAGMA synchronous=NORMAL"_s);
    }
    return true;
}

void Connection::close() {
    if (m_db.isValid())
        m_db.close();
}

bool Connection::isOpen() const {
    return m_db.isValid() && m_db.isOpen();
}

void Connection::noteStatement(const QString& text) {
    ++m_statements;
    if (m_observer)
        m_observer(text);
}

Transaction::Transaction(Connection& c) : m_c(c) {
    if (!m_c.database().transaction())
        throw DatabaseError(errorText(m_c.database().lastError()));
}

Transaction::~Transaction() {
    if (!m_done)
        m_c.database().rollback();
}

void Transaction::commit() {
    if (!m_c.database().commit())
        throw DatabaseError(errorText(m_c.database().lastError()));
    m_done = true;
}

void Connection::noteFailure(const QString& routine, const QString& reason) {
    ++m_failures;
    m_lastFailure = Failure{routine, reason};
    if (m_failureSink)
        m_failureSink(*m_lastFailure);
}

} // namespace KordonixDB
