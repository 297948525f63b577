#include "KordonixDB/Statement.h"

#include "KordonixDB/ChangeCapture.h"
#include "KordonixDB/ConnectionString.h"
#include "KordonixDB/WriteRecorder.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// Gives a NULL its type: run() builds an empty QVariant of this type when a parameter has no
// value. Guid and Text share QString because ids are bound as text.
QMetaType metaTypeOf(Statement::Type t) {
    switch (t) {
    case Statement::Type::Bool:
        return QMetaType::fromType<bool>();
    case Statement::Type::Int:
        return QMetaType::fromType<int>();
    case Statement::Type::Int64:
        return QMetaType::fromType<qlonglong>();
    case Statement::Type::Bytes:
        return QMetaType::fromType<QByteArray>();
    case Statement::Type::DateTime:
        return QMetaType::fromType<QDateTime>();
    case Statement::Type::Guid:
    case Statement::Type::Text:
        break;
    }
    return QMetaType::fromType<QString>();
}

// The server's own message comes first; the driver's text is used only when that message is blank.
QString sqlErrorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty())
        return d;
    return t;
}

} // namespace

Statement::Statement(Connection& connection, CallSite where) : m_c(connection), m_where(where) {}

void Statement::fail(const QString& reason) {
    throw DatabaseError(reason, routineName(m_where));
}

void Statement::fail(const QSqlError& error) {
    throw DatabaseError(sqlErrorText(error), routineName(m_where), isBusyError(error));
}

// The name is given without its colon and compared exactly, letter case included. The pointer
// leads into m_params, so it must not be kept across a later set() or sql().
const Statement::Param* Statement::param(QStringView name) const {
    for (const auto& [n, p] : m_params)
        if (n == name)
            return &p;
    return nullptr;
}

// A second value for the same name replaces the first, so a name occurs once at most and param()
// can stop at its first match.
void Statement::set(const QString& name, Param p) {
    for (auto& [n, old] : m_params)
        if (n == name) {
            old = std::move(p);
            return;
        }
    m_params.emplaceBack(name, std::move(p));
}

Statement& Statement::sql(const QString& text) {
    m_text = text;
    m_params.clear();
    m_columns.clear();
    clearRows();
    return *this;
}

Statement& Statement::guid(const QString& name, const QString& id) {
    // The test for NULL is made on what the dialect returns, not on the id passed in.
    const QString v = m_c.dialect().guidParameter(id);
    set(name, {Type::Guid, v.isEmpty() ? QVariant() : QVariant(v)});
    return *this;
}

Statement& Statement::text(const QString& name, const QString& value) {
    // An empty text stays empty text, not NULL.
    set(name, {Type::Text, QVariant(value.isNull() ? u""_s : value)});
    return *this;
}

Statement& Statement::textOrNull(const QString& name, const QString& value) {
    set(name, {Type::Text, value.isEmpty() ? QVariant() : QVariant(value)});
    return *this;
}

Statement& Statement::boolean(const QString& name, bool value) {
    // Bit columns take 0/1 on both servers; the sandbox has no boolean type.
    set(name, {Type::Bool, QVariant(value ? 1 : 0)});
    return *this;
}

Statement& Statement::integer(const QString& name, int value) {
    set(name, {Type::Int, QVariant(value)});
    return *this;
}

Statement& Statement::int64(const QString& name, qint64 value) {
    set(name, {Type::Int64, QVariant(qlonglong(value))});
    return *this;
}

Statement& Statement::bytes(const QString& name, const QByteArray& value) {
    set(name, {Type::Bytes, QVariant(value)});
    return *this;
}

Statement& Statement::dateTime(const QString& name, const QDateTime& value) {
    set(name, {Type::DateTime, value.isValid() ? QVariant(value) : QVariant()});
    // An invalid QDateTime has been stored as NULL of the DateTime type.
    return *this;
}

Statement& Statement::null(const QString& name, Type type) {
    set(name, {type, QVariant()});
    return *this;
}

Statement& Statement::value(const QString& name, const QVariant& v) {
    Type type = Type::Text;
    switch (v.typeId()) {
    case QMetaType::Bool:
        type = Type::Bool;
        break;
    case QMetaType::Int:
        type = Type::Int;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        type = Type::Int64;
        break;
    case QMetaType::QByteArray:
        type = Type::Bytes;
        break;
    case QMetaType::QDateTime:
        type = Type::DateTime;
        break;
    default:
        break;
    }
    if (v.isNull()) {
        set(name, {type, QVariant()});
    } else if (type == Type::Text && v.typeId() != QMetaType::QString) {
        set(name, {type, QVariant(v.toString())});
    } else {
        set(name, {type, v});
    }
    return *this;
}

void Statement::run(bool fetch) {
    if (!m_c.isOpen())
        fail(u"нет подключения к БД"_s);
    m_c.noteStatement(m_text);
    m_columns.clear();
    clearRows();

    QSqlError prepareError;
    Connection::Prepared* prepared = m_c.preparedQuery(m_text, prepareError);
    if (!prepared)
        fail(prepareError);
    QSqlQuery& q = prepared->query;
    // The statement is kept prepared for the next of its text: its cursor is closed and
    // its values dropped whichever way this run ends, so that no read lock stays held.
    const auto done = qScopeGuard([&q] { q.finish(); });
    static const Param unset;
    for (const QString& name : prepared->placeholders) {
        const Param* found = param(QStringView(name).sliced(1));
        const Param& p = found ? *found : unset;
        q.bindValue(name, p.value.isValid() ? p.value : QVariant(metaTypeOf(p.type)),
                    p.type == Type::Bytes ? QSql::In | QSql::Binary : QSql::In);
    }
    if (!q.exec())
        fail(q.lastError());
    if (!fetch) {
        m_affected = q.numRowsAffected();
        return;
    }
    const QSqlRecord rec = q.record();
    m_width = int(rec.count());
    m_names.clear();
    for (int i = 0; i < m_width; ++i) {
        m_names.append(rec.fieldName(i));
        const QString key = rec.fieldName(i).toLower();
        if (!m_columns.contains(key))
            m_columns.insert(key, i);
    }
    while (q.next()) {
        for (int i = 0; i < m_width; ++i)
            m_cells.append(q.value(i));
        ++m_rowCount;
    }
    if (q.lastError().isValid())
        fail(q.lastError());
}

int Statement::open() {
    run(true);
    return rowCount();
}

int Statement::execute() {
    m_affected = 0;
    if (WriteRecorder* recorder = m_c.writeRecorder()) {
        m_affected = predictedCount();
        recorder->recorded({routineName(m_where), m_text, m_affected});
        return m_affected;
    }
    if (ChangeSink* sink = m_c.changeSink())
        return executeJournaled(*sink);
    run(false);
    return m_affected;
}

QList<CapturedChange> Statement::plannedChanges(const StatementShape& shape) {
    using Kind = CapturedChange::Kind;
    const QString routine = routineName(m_where);
    const QStringList keyColumns = m_c.primaryKey(shape.table);
    const auto keyOf = [&keyColumns](const RowValues& row) {
        if (keyColumns.isEmpty())
            return row;
        RowValues key;
        for (const QString& k : keyColumns)
            key.append({k, valueOf(row, k)});
        return key;
    };
    const auto paramValue = [this](QStringView name) -> std::optional<QVariant> {
        const Param* p = param(name);
        if (!p)
            return QVariant();
        if (p->type == Type::Bool && p->value.isValid())
            return QVariant(p->value.toInt());
        return p->value;
    };
    QList<CapturedChange> changes;
    // The rows the statement will change, read first with its own parameters.
    Statement before(m_c, m_where);
    before.m_text = u"SELECT * FROM "_s + shape.table + shape.where;
    before.m_params = m_params;
    before.run(true);
    for (int r = 0; r < before.rowCount(); ++r) {
        const RowValues row = before.rowAt(r);
        CapturedChange c{shape.kind == StatementShape::Kind::Update ? Kind::Update : Kind::Delete,
                         shape.table,
                         routine,
                         keyOf(row),
                         {},
                         {},
                         true,
                         {},
                         0};
        if (c.kind == Kind::Delete) {
            c.before = row;
        } else {
            for (const auto& [column, expression] : shape.sets) {
                const std::optional<QVariant> v = simpleValue(expression, paramValue);
                if (!v)
                    c.complete = false;
                c.before.append({column, valueOf(row, column)});
                c.after.append({column, v.value_or(QVariant())});
            }
        }
        c.employee = employeeOf(c.table, c.key, row);
        changes.append(std::move(c));
    }
    return changes;
}

int Statement::executeJournaled(ChangeSink& sink) {
    const StatementShape& shape = m_c.shapeOf(m_text);
    if (shape.kind == StatementShape::Kind::Other) {
        run(false);
        return m_affected;
    }
    QList<CapturedChange> changes;
    if (shape.kind == StatementShape::Kind::Insert) {
        const QStringList& columns =
            shape.columns.isEmpty() ? m_c.tableColumns(shape.table) : shape.columns;
        InsertStatement insert{m_text, shape, columns, {}};
        insert.params.reserve(m_params.size());
        for (const auto& [name, p] : m_params)
            insert.params.append({name, p.type == Type::Bool && p.value.isValid()
                                            ? QVariant(p.value.toInt())
                                            : p.value});
        changes.append({CapturedChange::Kind::Insert,
                        shape.table,
                        routineName(m_where),
                        {},
                        {},
                        {},
                        true,
                        {},
                        0});
        sink.insertIntended(changes.first(), insert);
    } else {
        changes = plannedChanges(shape);
        if (!changes.isEmpty())
            sink.intended(changes);
    }
    if (changes.isEmpty()) { // nothing matches: nothing to record
        run(false);
        return m_affected;
    }
    try {
        run(false);
    } catch (...) {
        sink.settled(changes, false);
        throw;
    }
    sink.settled(changes, m_affected > 0);
    return m_affected;
}

// Works in a Statement of its own, so the columns and rows held here stay untouched. The probe
// calls run() directly, which also keeps the counting read away from the recorder.
int Statement::predictedCount() {
    const std::optional<QString> count = countQueryFor(m_text);
    if (!count)
        return 1;
    Statement probe(m_c, m_where);
    probe.m_text = *count;
    // All parameters are copied, even those that stood only in the SET part and have no
    // placeholder in the count query.
    probe.m_params = m_params;
    try {
        probe.run(true);
    } catch (const DatabaseError&) {
        return 1; // a form the count does not fit: the statement is taken to change a row
    }
    return probe.rowCount() > 0 ? int(probe.integerAt(0, u"n"_s)) : 0;
}

void Statement::clearRows() {
    m_cells.clear();
    m_width = 0;
    m_rowCount = 0;
}

const QVariant& Statement::cell(int row, const QString& column) const {
    const auto it = m_columns.constFind(column.toLower());
    return cell(row, it == m_columns.constEnd() ? -1 : *it);
}

QList<std::pair<QString, QVariant>> Statement::rowAt(int row) const {
    QList<std::pair<QString, QVariant>> values;
    if (row < 0 || row >= m_rowCount)
        return values;
    values.reserve(m_names.size());
    for (qsizetype i = 0; i < m_names.size() && i < m_width; ++i)
        values.append({m_names[i], m_cells.at(qsizetype(row) * m_width + i)});
    return values;
}

QStringList Statement::columnNames() const {
    QStringList names(m_columns.size());
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
        if (it.value() >= 0 && it.value() < names.size())
            names[it.value()] = it.key();
    return names;
}

namespace {

QString textOf(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::Bool:
        return v.toBool() ? u"1"_s : u"0"_s;
    default:
        return v.toString();
    }
}

} // namespace

QString Statement::textAt(int row, const QString& column) const {
    return textOf(cell(row, column));
}

const QVariant& Statement::cell(int row, int position) const {
    static const QVariant null;
    if (row < 0 || row >= m_rowCount || position < 0 || position >= m_width)
        return null;
    return m_cells.at(qsizetype(row) * m_width + position);
}

int Statement::position(const QString& column) const {
    return m_columns.value(column.toLower(), -1);
}

QString Statement::textAt(int row, int position) const {
    return textOf(cell(row, position));
}

QString Statement::guidAt(int row, int position) const {
    return bracedId(textAt(row, position));
}

qint64 Statement::integerAt(int row, int position) const {
    return cell(row, position).toLongLong();
}

bool Statement::isNullAt(int row, int position) const {
    return cell(row, position).isNull();
}

QDateTime Statement::dateTimeAt(int row, int position) const {
    const QVariant v = cell(row, position);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QString Statement::guidAt(int row, const QString& column) const {
    return bracedId(textAt(row, column));
}

// Accepts a real boolean, the word "true" in any letter case, or a whole number other than zero.
// "1" and "-1" give true; "0", "00" and "yes" give false, since text that is no number converts to
// 0.
bool Statement::boolAt(int row, const QString& column) const {
    const QVariant v = cell(row, column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    return t.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
           (!t.isEmpty() && t != u"0"_s && t.toLongLong() != 0);
}

// NULL and text that is no number both read as 0; isNullAt() tells a NULL from a stored zero.
qint64 Statement::integerAt(int row, const QString& column) const {
    return cell(row, column).toLongLong();
}

QByteArray Statement::bytesAt(int row, const QString& column) const {
    return cell(row, column).toByteArray();
}

bool Statement::isNullAt(int row, const QString& column) const {
    return cell(row, column).isNull();
}

} // namespace KordonixDB
