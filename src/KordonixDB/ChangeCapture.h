#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

// What a changing statement did to which rows, for the change journal: while a connection
// has a ChangeSink, every INSERT, UPDATE and DELETE run through a Statement is described
// to it before it runs (with the rows' values before, read first where the statement
// changes rows) and settled when it returned.
namespace KordonixDB {

// Column name (as the table's metadata spells it) and value; a null QVariant is NULL.
using RowValues = QList<std::pair<QString, QVariant>>;

// The value of `column` (compared without regard to letter case); null when absent.
QVariant valueOf(const RowValues& row, const QString& column);
bool hasColumn(const RowValues& row, const QString& column);

struct CapturedChange {
    enum class Kind { Insert = 1, Update = 2, Delete = 3 };
    Kind kind = Kind::Insert;
    QString table;
    QString routine; // the routine whose statement made the change
    // Update, delete: the primary key's columns, every column when the table has none;
    // insert: empty, the key is in `after` (insertedKey()).
    RowValues key;
    RowValues before; // update: the assigned columns' values before; delete: the whole row
    RowValues after;  // insert: the inserted columns; update: the assigned values
    // False when a value written is an expression the journal cannot know (it is then
    // listed as not undoable).
    bool complete = true;
    QString employee; // the employee the row belongs to (its id), when it names one
    qint64 seq = 0;   // the sink's number for it
};

struct StatementShape;

// An insert as its statement gives it: whoever reads the record makes the row's values from
// the shape's columns and expressions and the parameters (insertedValues()), so that the
// statement's own thread does no more than copy them.
struct InsertStatement {
    const QString& text; // the statement's text: its shape is recorded once per text
    const StatementShape& shape;
    const QStringList& columns; // the listed columns, or the table's in order
    RowValues params;           // each parameter's name (without the colon) and value
};

// The journal's side: intended() numbers and records the changes before the statement
// runs (an insert through insertIntended()); settled() says whether it was made (false: it
// failed or changed nothing). In a transaction a change is made only when the transaction
// commits.
class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    virtual void intended(QList<CapturedChange>& changes) = 0;
    virtual void insertIntended(CapturedChange& change, const InsertStatement& insert) = 0;
    virtual void settled(const QList<CapturedChange>& changes, bool made) = 0;
    virtual void transactionBegun() = 0;
    virtual void transactionEnded(bool committed) = 0;
};

// The values an insert writes: each column's expression evaluated with `params` (a missing
// parameter is NULL); `complete` false when an expression is not a parameter or a literal.
RowValues insertedValues(const QStringList& columns, const QStringList& expressions,
                         const RowValues& params, bool& complete);

// The key of an inserted row: the primary key's columns of `after`, all of them when
// `keyColumns` is empty.
RowValues insertedKey(const QStringList& keyColumns, const RowValues& after);

// A changing statement's shape as its text gives it.
struct StatementShape {
    enum class Kind { Other, Insert, Update, Delete };
    Kind kind = Kind::Other;
    QString table;
    QString where;                           // update, delete: " WHERE …" or empty
    QStringList columns;                     // insert: the listed columns; empty: table order
    QStringList values;                      // insert: one expression per column
    QList<std::pair<QString, QString>> sets; // update: column and expression
};
StatementShape shapeOf(const QString& text);

// An expression's value when it is a parameter (":Name", looked up by `param`), NULL, a
// number or a quoted text; nullopt for anything else.
template <typename ParamLookup>
std::optional<QVariant> simpleValue(const QString& expression, ParamLookup param);
std::optional<QVariant> literalValue(const QString& expression);

// The employee a row belongs to: the table's own id for EMPLOYEE, its EmployeeID
// column otherwise; empty when neither.
QString employeeOf(const QString& table, const RowValues& key, const RowValues& values);

template <typename ParamLookup>
std::optional<QVariant> simpleValue(const QString& expression, ParamLookup param) {
    if (expression.startsWith(u':'))
        return param(QStringView(expression).sliced(1));
    return literalValue(expression);
}

} // namespace KordonixDB
