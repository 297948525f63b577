#include "KordonixDB/WriteRecorder.h"

#include "KordonixDB/StatementText.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

std::optional<QString> countQueryFor(const QString& statement) {
    const QString text = statement.trimmed();
    static const QRegularExpression update(u"^UPDATE\\s+(\\S+)\\s+SET\\s"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression remove(u"^DELETE\\s+FROM\\s+(\\S+)(\\s|$)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insert(u"^INSERT\\s+INTO\\s+\\S+\\s*(\\([^)]*\\))?\\s*"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto m = update.match(text); m.hasMatch()) {
        // UPDATE … FROM (a join) is left alone: its rows are not the table's alone.
        if (topLevelWord(text, u"FROM"_s, m.capturedEnd(), false) >= 0)
            return std::nullopt;
        // "UPDATE Vehicle SET Name = :N WHERE _id = :Id" becomes "SELECT count(*) AS n FROM
        // Vehicle WHERE _id = :Id". Without a WHERE the whole table is counted.
        const qsizetype where = topLevelWord(text, u"WHERE"_s, m.capturedEnd(), true);
        return u"SELECT count(*) AS n FROM "_s + m.captured(1) +
               (where < 0 ? QString() : u" "_s + text.mid(where));
    }
    // The text after the table name is kept as it stands, WHERE included.
    if (const auto m = remove.match(text); m.hasMatch())
        return u"SELECT count(*) AS n FROM "_s + m.captured(1) + u" "_s +
               text.mid(m.capturedEnd(1)).trimmed();
    if (const auto m = insert.match(text); m.hasMatch()) {
        const QString rest = text.mid(m.capturedEnd());
        // The pattern has already consumed the column list, so `rest` begins at SELECT or VALUES;
        // VALUES falls through to no query.
        if (rest.startsWith(u"SELECT"_s, Qt::CaseInsensitive))
            return u"SELECT count(*) AS n FROM ("_s + rest + u") AS inserted_rows"_s;
    }
    return std::nullopt;
}

} // namespace KordonixDB
