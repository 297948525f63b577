#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// How the database's `=` compares two texts, for the matches a run makes in memory in place
// of a query by a text column. The values themselves are stored as given; only "same" is
// decided here. The connection holds the rule of its database (Connection::textMatch).
namespace KordonixDB {

class TextMatch {
public:
    enum class Kind {
        Exact,                 // the sandbox: SQLite's binary `=`, every character counts
        PaddedCaseInsensitive, // SQL Server, a case-insensitive collation
        PaddedCaseSensitive,   // SQL Server, a case-sensitive or binary collation
    };

    constexpr TextMatch() = default;
    constexpr explicit TextMatch(Kind kind) : m_kind(kind) {}
    // SQL Server's rule under the collation of that name (as DATABASEPROPERTYEX gives it):
    // "_CI_" or a final "_CI" ignores letter case, "_CS_", a final "_CS" or a binary
    // collation keeps it; a name that says neither (or none read) ignores it, as the
    // server's default collation does.
    static TextMatch forCollation(const QString& collation);

    Kind kind() const { return m_kind; }
    bool equal(QStringView a, QStringView b) const;
    // The form of `text` under which equal texts are one hash key: the text itself when
    // exact; for SQL Server, which pads the shorter side with blanks, without its trailing
    // blanks (U+0020), and case-folded under a case-insensitive collation.
    QString key(const QString& text) const;
    // The key of a group path: each level between separators keyed on its own, since the
    // database compares the name of each level.
    QString pathKey(const QString& path, QChar separator = u'&') const;

    bool operator==(const TextMatch&) const = default;

private:
    Kind m_kind = Kind::Exact;
};

// The constant statement that reads the database's collation on SQL Server: one row, one
// text column "Collation".
QString collationStatement();

} // namespace KordonixDB
