// The driver manager's trace shows what reached the driver for each statement handle:
// every statement the database layer runs must carry the command time-out. The SQLite
// ODBC driver accepts the attribute without keeping it, so it is read from the trace.
#include "KordonixDB/ConnectionString.h"
#include "KordonixDB/DatabaseVersion.h"
#include "KordonixDB/Groups.h"
#include "support/SandboxDatabase.h"
#include "support/SqliteOdbc.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace {

struct Executed {
    QString sql;
    QString timeout; // the last SQL_ATTR_QUERY_TIMEOUT value set on the handle, as traced
};

// Per statement handle: the text prepared on it and the time-out set since.
QList<Executed> executedStatements(const QString& trace) {
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    QHash<QString, Executed> handles;
    QList<Executed> out;
    static const QRegularExpression call(u"\\[(SQL\\w+)\\.c\\]"_s);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = call.match(lines[i]);
        if (!m.hasMatch() || i + 2 >= lines.size() || !lines[i + 1].contains(u"Entry:"_s))
            continue;
        const QString name = m.captured(1);
        const QString handle = lines[i + 2].section(u'=', 1).trimmed();
        if (name == u"SQLPrepare"_s || name == u"SQLPrepareW"_s) {
            QString sql;
            for (qsizetype j = i + 3; j < lines.size() && j < i + 8; ++j)
                if (lines[j].trimmed().startsWith(u"SQL = "_s))
                    sql = lines[j].trimmed().mid(6);
            handles[handle] = {sql, {}};
        } else if (name == u"SQLSetStmtAttr"_s || name == u"SQLSetStmtAttrW"_s) {
            if (lines[i + 3].contains(u"SQL_ATTR_QUERY_TIMEOUT"_s))
                handles[handle].timeout = lines[i + 4].section(u'=', 1).trimmed();
        } else if (name == u"SQLExecute"_s) {
            out.append(handles.value(handle));
        }
    }
    return out;
}

} // namespace

TEST(QueryTimeout, EveryStatementCarriesTheCommandTimeoutOnItsHandle) {
    TempFolder dir;
    const QString trace = dir.file(u"odbc.trace"_s);
    if (!SqliteOdbc::traceTo(trace))
        GTEST_SKIP() << "the ODBC driver was registered before this test";
    SandboxDatabase sandbox(SandboxDriver::Odbc);
    DB::Connection& c = sandbox.connection();
    ASSERT_TRUE(c.isOpen());

    EXPECT_TRUE(DB::GetDatabaseVersion(c).ok);
    EXPECT_FALSE(DB::InsertEmployeeGroup(c, u"Склад"_s, {}, {}, true)->isEmpty());
    c.close();

    const QList<Executed> run = executedStatements(trace);
    const QString expected = u"0x%1"_s.arg(DB::ConnectionString::kCommandTimeoutSeconds, 0, 16);
    int ours = 0;
    for (const Executed& e : run) {
        if (!e.sql.contains(u"variables"_s) && !e.sql.contains(u"INSERT INTO EmployeeGroup"_s))
            continue;
        ++ours;
        EXPECT_EQ(e.timeout, expected) << e.sql.toStdString();
    }
    EXPECT_EQ(ours, 2) << "both statements found in the trace";
}
