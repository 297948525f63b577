#pragma once

#include <QString>
#include <QStringList>

// The few statement texts that differ between SQL Server and the SQLite sandbox.
// Every other statement text is shared.
namespace KordonixDB {

class Dialect {
public:
    enum class Kind { SqlServer, Sqlite };

    explicit Dialect(Kind kind = Kind::SqlServer) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == Kind::Sqlite; }

    // Row limit: "SELECT " + top(n) + … + limit(n).
    QString top(int n) const;
    QString limit(int n) const;
    QString truncate(const QString& table) const;
    // Text columns joined: "a + b" on SQL Server, "a || b" on SQLite.
    QString concat(const QStringList& parts) const;

    // The table hint of a read inside an insert-if-absent statement that keeps a
    // concurrent writer from inserting the same row between the check and the insert:
    // the key-range locks of SQL Server; nothing on the sandbox, where the statement's
    // read lock is held until its write lock and no other writer commits in between.
    QString lockedRead() const;

    // A guid parameter as the dialect stores it: the sandbox keeps upper case without
    // braces; SQL Server takes either form. Empty stays empty (bound as NULL).
    QString guidParameter(const QString& id) const;

    // A guid column as an ORDER BY term that sorts as its text does in upper case, as the
    // sandbox stores it; SQL Server would otherwise order uniqueidentifiers by byte groups.
    QString guidOrder(const QString& column) const;

private:
    Kind m_kind;
};

// Ids as the routines hand them on: braced upper case, as read from the database.
QString bracedId(const QString& id);
// Appends "{" + `id` in upper case + "}" (`id` already without blanks and braces).
void appendBracedUpper(QString& out, QStringView id);
QString unbracedId(const QString& id);
// A new random id, upper case, braced or not.
QString newBracedId();
QString newUnbracedId();

} // namespace KordonixDB
