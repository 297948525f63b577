#include "KordonixDB/TextMatch.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

QStringView withoutTrailingBlanks(QStringView t) {
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    return t;
}

// "_CI_" inside the name or "_CI" at its end, for marker "CI".
bool hasMarker(const QString& upperName, const QString& marker) {
    const QString m = u'_' + marker;
    return upperName.contains(m + u'_') || upperName.endsWith(m);
}

} // namespace

TextMatch TextMatch::forCollation(const QString& collation) {
    const QString name = collation.trimmed().toUpper();
    if (hasMarker(name, u"CI"_s))
        return TextMatch(Kind::PaddedCaseInsensitive);
    if (hasMarker(name, u"CS"_s) || hasMarker(name, u"BIN"_s) || hasMarker(name, u"BIN2"_s))
        return TextMatch(Kind::PaddedCaseSensitive);
    return TextMatch(Kind::PaddedCaseInsensitive);
}

bool TextMatch::equal(QStringView a, QStringView b) const {
    switch (m_kind) {
    case Kind::Exact:
        return a == b;
    case Kind::PaddedCaseSensitive:
        return withoutTrailingBlanks(a) == withoutTrailingBlanks(b);
    case Kind::PaddedCaseInsensitive:
        break;
    }
    return withoutTrailingBlanks(a).compare(withoutTrailingBlanks(b), Qt::CaseInsensitive) == 0;
}

QString TextMatch::key(const QString& text) const {
    if (m_kind == Kind::Exact)
        return text;
    const QStringView t = withoutTrailingBlanks(text);
    if (m_kind == Kind::PaddedCaseSensitive)
        return t.size() == text.size() ? text : t.toString();
    return t.toString().toCaseFolded();
}

QString TextMatch::pathKey(const QString& path, QChar separator) const {
    if (m_kind == Kind::Exact)
        return path;
    QStringList levels = path.split(separator);
    for (QString& level : levels)
        level = key(level);
    return levels.join(separator);
}

QString collationStatement() {
    // DATABASEPROPERTYEX gives a sql_variant, which ODBC drivers hand over as a type of
    // their own: it is read as plain text.
    return u"SELECT CAST(DATABASEPROPERTYEX(DB_NAME(), 'Collation') AS nvarchar(128)) "
           "AS Collation"_s;
}

} // namespace KordonixDB
