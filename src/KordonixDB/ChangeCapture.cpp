#include "KordonixDB/ChangeCapture.h"

#include "KordonixDB/StatementText.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

} // namespace

QVariant valueOf(const RowValues& row, const QString& column) {
    for (const auto& [name, value] : row)
        if (sameName(name, column))
            return value;
    return {};
}

bool hasColumn(const RowValues& row, const QString& column) {
    for (const auto& [name, value] : row)
        if (sameName(name, column))
            return true;
    return false;
}

namespace {

// The part of `text` between an opening parenthesis at `open` and its match; the
// position after the match in `end`. Empty with end -1 when unmatched.
QString parenthesised(const QString& text, qsizetype open, qsizetype& end) {
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0) {
            end = i + 1;
            return text.mid(open + 1, i - open - 1);
        }
    }
    end = -1;
    return {};
}

StatementShape insertShape(const QString& text, qsizetype afterTable, const QString& table) {
    StatementShape s;
    qsizetype at = afterTable;
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (at < text.size() && text[at] == u'(') {
        qsizetype end = -1;
        s.columns = topLevelList(parenthesised(text, at, end));
        if (end < 0)
            return {};
        at = end;
    }
    const QString rest = text.mid(at).trimmed();
    if (rest.startsWith(u"VALUES"_s, Qt::CaseInsensitive)) {
        const qsizetype open = text.indexOf(u'(', at);
        qsizetype end = -1;
        const QString list = parenthesised(text, open, end);
        if (open < 0 || end < 0 || !text.mid(end).trimmed().isEmpty())
            return {};
        s.values = topLevelList(list);
    } else if (rest.startsWith(u"SELECT"_s, Qt::CaseInsensitive)) {
        const QString select = rest.mid(6);
        qsizetype stop = topLevelWord(select, u"FROM"_s, 0, false);
        const qsizetype where = topLevelWord(select, u"WHERE"_s, 0, false);
        if (stop < 0 || (where >= 0 && where < stop))
            stop = where;
        s.values = topLevelList(stop < 0 ? select : select.left(stop));
    } else {
        return {};
    }
    if (!s.columns.isEmpty() && s.columns.size() != s.values.size())
        return {};
    s.kind = StatementShape::Kind::Insert;
    s.table = table;
    return s;
}

} // namespace

StatementShape shapeOf(const QString& statement) {
    const QString text = statement.trimmed();
    static const QRegularExpression update(u"^UPDATE\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+SET\\s"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression remove(u"^DELETE\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)(\\s|$)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insert(u"^INSERT\\s+INTO\\s+([A-Za-z_][A-Za-z0-9_]*)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    StatementShape s;
    if (const auto m = update.match(text); m.hasMatch()) {
        // UPDATE … FROM (a join) changes rows the table alone does not say.
        if (topLevelWord(text, u"FROM"_s, m.capturedEnd(), false) >= 0)
            return {};
        const qsizetype where = topLevelWord(text, u"WHERE"_s, m.capturedEnd(), true);
        const QString sets = text.mid(m.capturedEnd(), where < 0 ? -1 : where - m.capturedEnd());
        for (const QString& a : topLevelList(sets)) {
            const qsizetype eq = a.indexOf(u'=');
            const QString column = a.left(eq).trimmed();
            static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
            if (eq < 0 || !plain.match(column).hasMatch())
                return {};
            s.sets.append({column, a.mid(eq + 1).trimmed()});
        }
        s.kind = StatementShape::Kind::Update;
        s.table = m.captured(1);
        s.where = where < 0 ? QString() : u" "_s + text.mid(where);
        return s;
    }
    if (const auto m = remove.match(text); m.hasMatch()) {
        s.kind = StatementShape::Kind::Delete;
        s.table = m.captured(1);
        const QString rest = text.mid(m.capturedEnd(1)).trimmed();
        s.where = rest.isEmpty() ? QString() : u" "_s + rest;
        return s;
    }
    if (const auto m = insert.match(text); m.hasMatch())
        return insertShape(text, m.capturedEnd(), m.captured(1));
    return s;
}

std::optional<QVariant> literalValue(const QString& e) {
    if (e.compare(u"NULL"_s, Qt::CaseInsensitive) == 0)
        return QVariant();
    bool ok = false;
    const qlonglong n = e.toLongLong(&ok);
    if (ok)
        return QVariant(n);
    if (e.size() >= 2 && e.startsWith(u'\'') && e.endsWith(u'\'')) {
        QString inner = e.mid(1, e.size() - 2);
        if (QString(inner).remove(u"''"_s).contains(u'\''))
            return std::nullopt; // more than one literal
        return QVariant(inner.replace(u"''"_s, u"'"_s));
    }
    return std::nullopt;
}

RowValues insertedValues(const QStringList& columns, const QStringList& expressions,
                         const RowValues& params, bool& complete) {
    complete = columns.size() == expressions.size();
    const auto param = [&params](QStringView name) -> std::optional<QVariant> {
        for (const auto& [n, v] : params)
            if (n == name)
                return v;
        return QVariant();
    };
    RowValues after;
    after.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size() && i < expressions.size(); ++i) {
        const std::optional<QVariant> v = simpleValue(expressions[i], param);
        if (!v)
            complete = false;
        after.append({columns[i], v.value_or(QVariant())});
    }
    return after;
}

RowValues insertedKey(const QStringList& keyColumns, const RowValues& after) {
    if (keyColumns.isEmpty())
        return after;
    RowValues key;
    for (const QString& k : keyColumns)
        key.append({k, valueOf(after, k)});
    return key;
}

QString employeeOf(const QString& table, const RowValues& key, const RowValues& values) {
    static const QString employee = u"EMPLOYEE"_s, id = u"_id"_s, employeeId = u"EmployeeID"_s;
    const QString& column = sameName(table, employee) ? id : employeeId;
    for (const RowValues* row : {&key, &values})
        if (hasColumn(*row, column))
            return valueOf(*row, column).toString();
    return {};
}

} // namespace KordonixDB
