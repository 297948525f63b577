#pragma once

#include "KordonixDB/CallSite.h"
#include "KordonixDB/Connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

// One routine call's statement: a text with named parameters (":Name"), typed values
// (a parameter given no value is NULL), whole results fetched, columns by name without
// regard to letter case. Failures throw DatabaseError naming the routine that made the
// statement; the text names no value.
namespace KordonixDB {

class ChangeSink;
struct CapturedChange;
struct StatementShape;

class Statement {
public:
    enum class Type { Guid, Text, Bool, Int, Int64, Bytes, DateTime };

    explicit Statement(Connection& connection, CallSite where = CallSite::current());

    // Starts the next statement: the text is set, parameters and result cleared.
    Statement& sql(const QString& text);

    // Empty text (and an empty id) binds NULL of the type.
    Statement& guid(const QString& name, const QString& id);
    Statement& text(const QString& name, const QString& value);
    Statement& textOrNull(const QString& name, const QString& value); // empty gives NULL
    Statement& boolean(const QString& name, bool value);
    Statement& integer(const QString& name, int value);
    Statement& int64(const QString& name, qint64 value);
    Statement& bytes(const QString& name, const QByteArray& value);
    Statement& dateTime(const QString& name, const QDateTime& value);
    Statement& null(const QString& name, Type type);
    // A value as a result gave it (its type taken from the QVariant; null binds NULL text).
    Statement& value(const QString& name, const QVariant& value);

    // Runs a query and fetches every row; returns the row count.
    int open();
    // Runs a statement that changes rows; returns the number of rows affected.
    int execute();

    int rowCount() const { return m_rowCount; }
    // Row i (0-based) of the last result; a missing row or column reads as NULL.
    QString textAt(int row, const QString& column) const;
    QString guidAt(int row, const QString& column) const; // braced upper case
    bool boolAt(int row, const QString& column) const;
    qint64 integerAt(int row, const QString& column) const;
    QByteArray bytesAt(int row, const QString& column) const;
    bool isNullAt(int row, const QString& column) const;
    // The same by the column's position in the result (position() of its name, -1 when
    // absent), for reads of many rows.
    int position(const QString& column) const;
    QString textAt(int row, int position) const;
    QString guidAt(int row, int position) const;
    qint64 integerAt(int row, int position) const;
    bool isNullAt(int row, int position) const;
    // A date-time the driver gave as one; invalid for a text or NULL.
    QDateTime dateTimeAt(int row, int position) const;
    // The names of the last result's columns, in their order (lower case).
    QStringList columnNames() const;
    // Row i of the last result as column (as the result spells it) and value.
    QList<std::pair<QString, QVariant>> rowAt(int row) const;

private:
    struct Param {
        Type type = Type::Text;
        QVariant value; // invalid: NULL
    };
    // A statement binds a handful of parameters: a list searched in order costs less than
    // a hash built for each statement.
    const Param* param(QStringView name) const;
    void set(const QString& name, Param p);
    // A missing row or column gives a NULL.
    const QVariant& cell(int row, const QString& column) const;
    const QVariant& cell(int row, int position) const;
    void clearRows();
    void run(bool fetch);
    // What execute() would return, read without changing anything (a preview).
    int predictedCount();
    // execute() with the connection's change sink told of every row it changes.
    int executeJournaled(ChangeSink& sink);
    QList<CapturedChange> plannedChanges(const StatementShape& shape);
    [[noreturn]] void fail(const QString& reason);
    [[noreturn]] void fail(const QSqlError& error);

    Connection& m_c;
    CallSite m_where;
    QString m_text;
    QList<std::pair<QString, Param>> m_params;
    QHash<QString, int> m_columns; // lower-case name to position
    QStringList m_names;           // the result's column names as spelt
    // The rows' values one after another, m_width a row: one list for a whole result.
    QVariantList m_cells;
    int m_width = 0;
    int m_rowCount = 0;
    int m_affected = 0;
};

} // namespace KordonixDB
