#pragma once

#include "KordonixDB/CallSite.h"
#include "KordonixDB/Dialect.h"
#include "KordonixDB/LookupLists.h"
#include "KordonixDB/TextMatch.h"
#include "shell/KxError.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

// The one database connection. Wraps a QSqlDatabase of its own name: QSQLITE for a
// sandbox file, QODBC for SQL Server (or a sandbox reached through an ODBC driver).
// Error texts never contain the connection string.
namespace KordonixDB {

class Checkpointer;
class ChangeSink;
struct StatementShape;

// A database or driver error that a routine lets pass to its caller. routine() names the
// routine whose statement failed, when a Statement or Transaction raised it.
class DatabaseError : public KxError {
public:
    using KxError::KxError;
    DatabaseError(QString text, QString routine, bool busy = false)
        : KxError(std::move(text)), m_routine(std::move(routine)), m_busy(busy) {}
    const QString& routine() const { return m_routine; }
    // The statement ran out of time waiting for another writer's lock (isBusyError).
    bool busy() const { return m_busy; }

private:
    QString m_routine;
    bool m_busy = false;
};

// A statement that failed because another process held the database: the sandbox's busy
// time-out ("database is locked"), or a statement time-out of SQL Server's driver
// (SQLSTATE HYT00), where a blocked statement waits until the command time-out.
bool isBusyError(const QSqlError& error);

// The routine name of a source location: "KordonixDB::InsertEmployee(...)" gives
// "InsertEmployee".
QString routineName(const CallSite& where);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes first. False when the string cannot be used or the open failed; lastError()
    // says why.
    bool open(const QString& connectionString);
    void close();
    bool isOpen() const;
    const Dialect& dialect() const { return m_dialect; }
    // How the database's `=` compares texts, for the matches made in memory instead of a
    // query: set when the connection opens (on SQL Server from the database's collation,
    // read once; exact on the sandbox) and applied to the lookup lists by name. Tests set
    // another one after the open.
    const TextMatch& textMatch() const { return m_textMatch; }
    void setTextMatch(const TextMatch& match);
    QString lastError() const { return m_lastError; }
    QSqlDatabase& database() { return m_db; }
    // The file of a sandbox database (opened directly or through ODBC); empty otherwise.
    const QString& sqliteFile() const { return m_sqliteFile; }
    // The shared lookup lists of the database layer; kept across close and open.
    LookupLists& lists() { return m_lists; }
    const LookupLists& lists() const { return m_lists; }

    // The column names, in table order, of a link table whose rows are written by position
    // ("EmployeeWorkSchedule", "EmployeeAcsAccessLevel"): read from the table's own
    // metadata when the connection opens, so that a link can be looked for before it is
    // added. Empty when they could not be read; linkColumnsProblem() then says why.
    QStringList linkColumns(const QString& table) const;
    QString linkColumnsProblem() const { return m_linkColumnsProblem; }
    // The column names of `table` in table order, from its metadata (no statement); empty
    // when it has none or one is not a plain identifier, since the names go into texts.
    QStringList plainColumnNames(const QString& table);

    // Every statement text run through a Statement, for counting and for syntax checks;
    // statementCount() also counts a transaction's begin and commit (noteRoundTrip).
    using StatementObserver = std::function<void(const QString& text)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }
    const StatementObserver& statementObserver() const { return m_observer; }
    qint64 statementCount() const { return m_statements; }
    void noteStatement(const QString& text);
    void noteRoundTrip();
    // A wait before each statement sent, as a server across a network adds to every round
    // trip; zero (the default) sends at once. For benchmarks.
    void setSimulatedRoundTrip(std::chrono::microseconds delay) { m_roundTrip = delay; }

    // The statement of `text` prepared on this connection, kept for the next statement of
    // the same text: preparing costs more than running a short insert, and on SQL Server it
    // is a round trip of its own. The caller binds every placeholder, runs it and calls
    // finish() before another statement of the text may run. Null with `error` set when
    // the text does not prepare. The kept statements are dropped when the connection
    // closes, and all at once when there are too many texts.
    struct Prepared {
        QSqlQuery query;
        QStringList placeholders; // ":Name" outside quoted literals, in order of appearance
        Prepared(QSqlQuery q, QStringList names)
            : query(std::move(q)), placeholders(std::move(names)) {}
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
    };
    Prepared* preparedQuery(const QString& text, QSqlError& error);

    // A database error that a routine swallowed to return its "nothing" value: the
    // routine's name and the driver's text (never the connection string). Each one is
    // kept as the last and handed to the sink, so that a caller can tell a failed write
    // from a write that had nothing to do.
    struct Failure {
        QString routine;
        QString reason;
        bool busy = false; // DatabaseError::busy()
    };
    using FailureSink = std::function<void(const Failure&)>;
    void setFailureSink(FailureSink sink) { m_failureSink = std::move(sink); }
    const FailureSink& failureSink() const { return m_failureSink; }
    void noteFailure(const QString& routine, const QString& reason, bool busy = false);
    const std::optional<Failure>& lastFailure() const { return m_lastFailure; }
    qint64 failureCount() const { return m_failures; }

    // The change journal's sink: told of every row a statement changes, before it runs
    // and when it returned, and of every transaction (ChangeCapture.h). Not owned.
    void setChangeSink(ChangeSink* sink) { m_changeSink = sink; }
    ChangeSink* changeSink() const { return m_changeSink; }
    // The primary key's columns of `table` as its metadata names them, read once per
    // table while open; empty when it has none or they cannot be read.
    QStringList primaryKey(const QString& table);
    // plainColumnNames() read once per table while open, for the journal's statements.
    const QStringList& tableColumns(const QString& table);
    // The shape of a changing statement's text, read once per text while open.
    const struct StatementShape& shapeOf(const QString& text);

    // A preview: changing statements go to the recorder and transactions are not begun
    // (WriteRecorder.h). Not owned; null runs statements as usual.
    void setWriteRecorder(class WriteRecorder* recorder) { m_writeRecorder = recorder; }
    class WriteRecorder* writeRecorder() const {
        return m_writeRecorder;
    }

private:
    bool openTarget(const QString& connectionString);
    bool openSandbox(const QString& file, int busyTimeoutSeconds);
    bool openOdbc(const QString& odbc, bool sqlite);
    void readLinkColumns();
    void readTextMatch();
    void syncSandbox();

    QString m_name;
    QSqlDatabase m_db;
    Dialect m_dialect;
    TextMatch m_textMatch;
    QString m_lastError;
    StatementObserver m_observer;
    qint64 m_statements = 0;
    std::chrono::microseconds m_roundTrip{0};
    QString m_sandboxFile; // a sandbox opened by QSQLITE, for its checkpointer
    QString m_sqliteFile;  // the sandbox's file, however it was opened
    qint64 m_statementsAtOpen = 0;
    std::unique_ptr<Checkpointer> m_checkpointer;
    struct TextHash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, Prepared, TextHash> m_prepared; // by statement text
    QHash<QString, QStringList> m_linkColumns;                  // lower-case table name
    QString m_linkColumnsProblem;
    LookupLists m_lists;
    FailureSink m_failureSink;
    std::optional<Failure> m_lastFailure;
    qint64 m_failures = 0;
    class WriteRecorder* m_writeRecorder = nullptr;
    ChangeSink* m_changeSink = nullptr;
    QHash<QString, QStringList> m_primaryKeys;  // by the table's name as spelt
    QHash<QString, QStringList> m_tableColumns; // by the table's name as spelt
    std::unordered_map<QString, std::unique_ptr<StatementShape>, TextHash> m_shapes;
};

// An explicit transaction, rolled back unless committed. Throws DatabaseError when it
// cannot begin or commit. On the sandbox it takes the write lock at once (BEGIN
// IMMEDIATE), so that a writer waits in the busy handler instead of failing when its
// read snapshot turns stale.
class Transaction {
public:
    explicit Transaction(Connection& c, CallSite where = CallSite::current());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_c;
    QString m_routine;
    bool m_raw = false; // begun by statement text rather than the driver's API
    bool m_done = false;
};

} // namespace KordonixDB
