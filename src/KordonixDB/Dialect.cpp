#include "KordonixDB/Dialect.h"

#include <QUuid>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

QString Dialect::top(int n) const {
    return m_kind == Kind::SqlServer ? u"TOP %1 "_s.arg(n) : QString();
}

QString Dialect::limit(int n) const {
    return m_kind == Kind::Sqlite ? u" LIMIT %1"_s.arg(n) : QString();
}

QString Dialect::truncate(const QString& table) const {
    return m_kind == Kind::SqlServer ? u"TRUNCATE TABLE "_s + table : u"DELETE FROM "_s + table;
}

QString Dialect::concat(const QStringList& parts) const {
    return parts.join(m_kind == Kind::SqlServer ? u" + "_s : u" || "_s);
}

QString Dialect::lockedRead() const {
    return m_kind == Kind::Sqlite ? QString() : u" WITH (UPDLOCK, HOLDLOCK)"_s;
}

QString Dialect::guidParameter(const QString& id) const {
    if (m_kind != Kind::Sqlite)
        return id.trimmed();
    // As unbracedId(id).toUpper(), without a copy for an id already in the stored form:
    // every statement binds a few.
    QStringView t = QStringView(id).trimmed();
    if (t.startsWith(u'{'))
        t = t.sliced(1);
    if (t.endsWith(u'}'))
        t.chop(1);
    if (t.size() == id.size() &&
        std::none_of(t.begin(), t.end(), [](QChar c) { return c.isLower(); }))
        return id;
    return t.toString().toUpper();
}

QString unbracedId(const QString& id) {
    QString t = id.trimmed();
    if (t.startsWith(u'{'))
        t.remove(0, 1);
    if (t.endsWith(u'}'))
        t.chop(1);
    return t;
}

QString bracedId(const QString& id) {
    const QString t = unbracedId(id);
    return t.isEmpty() ? QString() : u"{"_s + t.toUpper() + u"}"_s;
}

QString newBracedId() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString newUnbracedId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace KordonixDB
