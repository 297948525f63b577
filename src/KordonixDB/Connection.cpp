#include "KordonixDB/Connection.h"

#include "KordonixDB/ChangeCapture.h"
#include "KordonixDB/Checkpointer.h"
#include "KordonixDB/ConnectionString.h"
#include "KordonixDB/QueryTimeout.h"
#include "KordonixDB/SqliteLibrary.h"
#include "KordonixDB/Statement.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

QAtomicInt g_connectionSerial;

// Texts kept prepared per connection; a run uses a few dozen.
constexpr qsizetype kPreparedTexts = 256;

// A sandbox connection that has sent this many statements is in a long run: its log is
// copied from then on by a Checkpointer.
constexpr qint64 kCheckpointerAfterStatements = 2000;

QString errorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (!d.isEmpty() && !t.contains(d))
        t = t.isEmpty() ? d : d + u": "_s + t;
    return t;
}

// Placeholders ":Name" outside quoted literals, in order of first appearance, with their
// colon: the names a run of the text binds.
QStringList placeholders(const QString& text) {
    QStringList names;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != u':' || i + 1 >= text.size())
            continue;
        qsizetype j = i + 1;
        while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
            ++j;
        if (j > i + 1) {
            const QString name = text.mid(i, j - i);
            if (!names.contains(name))
                names.append(name);
            i = j - 1;
        }
    }
    return names;
}

// The sandbox's write-ahead log, on either path. Every statement commits on its own, so a
// sync per commit or per checkpoint would be the run's largest cost: commits and the
// automatic checkpoints are handed to the OS without a sync (a killed process loses
// nothing; an OS crash or power loss may lose recent commits), and the log is synced and
// checkpointed when the connection closes (syncSandbox). The automatic checkpoint every
// 10,000 pages keeps the log bounded, and the size limit gives the file back after a
// reader held it long.
void setSandboxPragmas(QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(u"PRAGMA synchronous=OFF"_s);
    q.exec(u"PRAGMA wal_autocheckpoint=10000"_s);
    q.exec(u"PRAGMA journal_size_limit=67108864"_s);
}

// Hands what the OS holds of the file to the disk.
void syncFileToDisk(const QString& path) {
#ifdef Q_OS_WIN
    const HANDLE h =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FlushFileBuffers(h);
    CloseHandle(h);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#endif
}

} // namespace

bool isBusyError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    // QSQLITE gives the (extended) result code: SQLITE_BUSY 5, SQLITE_LOCKED 6.
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    if (numeric && ((code & 0xff) == 5 || (code & 0xff) == 6))
        return true;
    const QString text = error.databaseText() + u' ' + error.driverText();
    return error.nativeErrorCode().contains(u"HYT00"_s) ||
           text.contains(u"database is locked"_s, Qt::CaseInsensitive) ||
           text.contains(u"database table is locked"_s, Qt::CaseInsensitive) ||
           text.contains(u"timeout expired"_s, Qt::CaseInsensitive);
}

QString routineName(const CallSite& where) {
    // Made once per call site: the journal names the routine of every change.
    thread_local QHash<const char*, QString> made;
    if (const auto it = made.constFind(where.function_name()); it != made.constEnd())
        return *it;
    QString f = QString::fromUtf8(where.function_name());
    const qsizetype paren = f.indexOf(u'(');
    if (paren >= 0)
        f.truncate(paren);
    f = f.mid(f.lastIndexOf(u' ') + 1);
    f = f.mid(f.lastIndexOf(u"::"_s) + (f.contains(u"::"_s) ? 2 : 0));
    made.insert(where.function_name(), f);
    return f;
}

Connection::Connection() : m_name(u"kx-db-%1"_s.arg(g_connectionSerial.fetchAndAddRelaxed(1))) {
    prepareSqliteLibrary();
    m_lists.useTextMatch(m_textMatch);
}

Connection::~Connection() {
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool Connection::open(const QString& connectionString) {
    const bool ok = openTarget(connectionString);
    if (ok) {
        readLinkColumns();
        readTextMatch();
    }
    return ok;
}

void Connection::readTextMatch() {
    if (m_dialect.kind() != Dialect::Kind::SqlServer) {
        setTextMatch(TextMatch());
        return;
    }
    QString collation;
    try {
        Statement st(*this);
        if (st.sql(collationStatement()).open() > 0)
            collation = st.textAt(0, u"Collation"_s);
    } catch (const std::exception&) {
        // Not readable: the server's default, case-insensitive, is assumed.
    }
    setTextMatch(TextMatch::forCollation(collation));
}

void Connection::setTextMatch(const TextMatch& match) {
    m_textMatch = match;
    m_lists.useTextMatch(match);
}

bool Connection::openTarget(const QString& connectionString) {
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    m_lastError.clear();
    m_sqliteFile.clear();
    const ConnectionString::Target t = ConnectionString::resolve(connectionString);
    switch (t.kind) {
    case ConnectionString::Kind::Sandbox:
        return openSandbox(t.sandboxFile, t.busyTimeoutSeconds);
    case ConnectionString::Kind::Odbc:
        m_sqliteFile = t.sandboxFile;
        return openOdbc(t.odbc, t.sqliteOverOdbc);
    case ConnectionString::Kind::Invalid:
        break;
    }
    m_lastError = t.problem;
    return false;
}

bool Connection::openSandbox(const QString& file, int busyTimeoutSeconds) {
    m_dialect = Dialect(Dialect::Kind::Sqlite);
    // QSQLITE would create an empty database for a wrong path.
    if (!QFileInfo(file).isFile()) {
        m_lastError = u"файл БД не найден"_s;
        return false;
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(busyTimeoutSeconds * 1000));
    if (!m_db.open()) {
        m_lastError = errorText(m_db.lastError());
        return false;
    }
    setSandboxPragmas(m_db);
    m_sandboxFile = file;
    m_sqliteFile = file;
    m_statementsAtOpen = m_statements;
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
        setSandboxPragmas(m_db);
        QSqlQuery(m_db).exec(
            u"PRAGMA busy_timeout=%1"_s.arg(ConnectionString::kSandboxBusyTimeoutSeconds * 1000));
    }
    return true;
}

QStringList Connection::plainColumnNames(const QString& table) {
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    const QSqlRecord rec = m_db.record(table);
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) {
        if (!plain.match(rec.fieldName(i)).hasMatch())
            return {};
        names.append(rec.fieldName(i));
    }
    return names;
}

void Connection::readLinkColumns() {
    m_linkColumns.clear();
    m_linkColumnsProblem.clear();
    QStringList problems;
    for (const QString& table : {u"EmployeeWorkSchedule"_s, u"EmployeeAcsAccessLevel"_s}) {
        const int described = m_db.record(table).count();
        const QStringList names = plainColumnNames(table);
        QString problem;
        if (described < 3)
            problem = u"нет описания столбцов"_s;
        else if (names.isEmpty())
            problem = u"столбец с недопустимым именем"_s;
        if (problem.isEmpty())
            m_linkColumns.insert(table.toLower(), names);
        else
            problems.append(table + u": "_s + problem);
    }
    m_linkColumnsProblem = problems.join(u"; "_s);
}

QStringList Connection::primaryKey(const QString& table) {
    // By the name as the statements spell it: no case folding per statement.
    const QString& name = table;
    if (const auto it = m_primaryKeys.constFind(name); it != m_primaryKeys.constEnd())
        return *it;
    const QSqlIndex index = m_db.primaryIndex(table);
    QStringList columns;
    for (int i = 0; i < index.count(); ++i)
        columns.append(index.fieldName(i));
    m_primaryKeys.insert(name, columns);
    return columns;
}

const QStringList& Connection::tableColumns(const QString& table) {
    const QString& name = table;
    auto it = m_tableColumns.find(name);
    if (it == m_tableColumns.end())
        it = m_tableColumns.insert(name, plainColumnNames(table));
    return *it;
}

const StatementShape& Connection::shapeOf(const QString& text) {
    auto it = m_shapes.find(text);
    if (it == m_shapes.end())
        it = m_shapes.emplace(text, std::make_unique<StatementShape>(KordonixDB::shapeOf(text)))
                 .first;
    return *it->second;
}

QStringList Connection::linkColumns(const QString& table) const {
    return m_linkColumns.value(table.toLower());
}

void Connection::close() {
    m_prepared.clear();
    m_primaryKeys.clear();
    m_tableColumns.clear();
    m_shapes.clear();
    // Its copy under way ends and its connection closes first.
    const bool copiedElsewhere = m_checkpointer != nullptr;
    m_checkpointer.reset();
    if (isOpen() && m_dialect.kind() == Dialect::Kind::Sqlite)
        syncSandbox();
    // The checkpoint syncs the file only when it copied pages itself; the checkpointer's
    // copies are synced here.
    if (copiedElsewhere)
        syncFileToDisk(m_sandboxFile);
    m_sandboxFile.clear();
    if (m_db.isValid())
        m_db.close();
}

void Connection::syncSandbox() {
    // With syncs on, the checkpoint syncs the log before it copies it and the database
    // after; so does the one SQLite makes when the last connection closes.
    QSqlQuery q(m_db);
    q.exec(u"PRAGMA synchronous=NORMAL"_s);
    q.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
    q.finish();
}

Connection::Prepared* Connection::preparedQuery(const QString& text, QSqlError& error) {
    const auto it = m_prepared.find(text);
    if (it != m_prepared.end())
        return &it->second;
    if (m_prepared.size() >= size_t(kPreparedTexts))
        m_prepared.clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(text)) {
        error = q.lastError();
        return nullptr;
    }
    // A statement attribute: it stays with the prepared statement.
    setQueryTimeout(q, ConnectionString::kCommandTimeoutSeconds);
    return &m_prepared.try_emplace(text, std::move(q), placeholders(text)).first->second;
}

bool Connection::isOpen() const {
    return m_db.isValid() && m_db.isOpen();
}

void Connection::noteStatement(const QString& text) {
    if (m_observer)
        m_observer(text);
    noteRoundTrip();
    if (m_checkpointer)
        m_checkpointer->noteStatement();
    else if (!m_sandboxFile.isEmpty() && !m_writeRecorder &&
             m_statements - m_statementsAtOpen >= kCheckpointerAfterStatements)
        m_checkpointer = std::make_unique<Checkpointer>(m_sandboxFile);
}

void Connection::noteRoundTrip() {
    ++m_statements;
    if (m_roundTrip.count() <= 0)
        return;
    // A sleep overshoots by the timer's slack (tens of microseconds, more under load), so
    // it sleeps short of the moment and yields until it is there: the delay is the one set.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + m_roundTrip;
    constexpr std::chrono::microseconds kSlack(200);
    if (m_roundTrip > kSlack)
        std::this_thread::sleep_for(m_roundTrip - kSlack);
    while (Clock::now() < due)
        std::this_thread::yield();
}

Transaction::Transaction(Connection& c, CallSite where)
    : m_c(c), m_routine(routineName(where)), m_raw(c.dialect().kind() == Dialect::Kind::Sqlite) {
    if (c.writeRecorder()) { // nothing is written, and no lock is held for it
        m_done = true;
        return;
    }
    QSqlDatabase& db = m_c.database();
    std::optional<QSqlError> error;
    m_c.noteRoundTrip();
    if (m_raw) {
        QSqlQuery q(db);
        if (!q.exec(u"BEGIN IMMEDIATE"_s))
            error = q.lastError();
    } else if (!db.transaction()) {
        error = db.lastError();
    }
    if (error) {
        m_done = true;
        throw DatabaseError(errorText(*error), m_routine, isBusyError(*error));
    }
    if (ChangeSink* sink = m_c.changeSink())
        sink->transactionBegun();
}

Transaction::~Transaction() {
    if (m_done)
        return;
    if (ChangeSink* sink = m_c.changeSink())
        sink->transactionEnded(false);
    if (m_raw)
        QSqlQuery(m_c.database()).exec(u"ROLLBACK"_s);
    else
        m_c.database().rollback();
}

void Transaction::commit() {
    if (m_done)
        return;
    QSqlDatabase& db = m_c.database();
    std::optional<QSqlError> error;
    m_c.noteRoundTrip();
    if (m_raw) {
        QSqlQuery q(db);
        if (!q.exec(u"COMMIT"_s))
            error = q.lastError();
    } else if (!db.commit()) {
        error = db.lastError();
    }
    if (error)
        throw DatabaseError(errorText(*error), m_routine, isBusyError(*error));
    m_done = true;
    if (ChangeSink* sink = m_c.changeSink())
        sink->transactionEnded(true);
}

void Connection::noteFailure(const QString& routine, const QString& reason, bool busy) {
    ++m_failures;
    m_lastFailure = Failure{routine, reason, busy};
    if (m_failureSink)
        m_failureSink(*m_lastFailure);
}

} // namespace KordonixDB
