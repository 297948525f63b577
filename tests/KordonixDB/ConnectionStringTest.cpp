#include "KordonixDB/ConnectionString.h"

#include "KordonixDB/Connection.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;
namespace CS = KordonixDB::ConnectionString;

namespace {

const QStringList kMsAndTds{u"FreeTDS"_s, u"ODBC Driver 17 for SQL Server"_s,
                            u"ODBC Driver 18 for SQL Server"_s};

TEST(ConnectionString, PicksTheBestInstalledDriver) {
    EXPECT_EQ(CS::pickSqlServerDriver(kMsAndTds), u"ODBC Driver 18 for SQL Server"_s);
    EXPECT_EQ(CS::pickSqlServerDriver({u"FreeTDS"_s, u"ODBC Driver 17 for SQL Server"_s}),
              u"ODBC Driver 17 for SQL Server"_s);
    EXPECT_EQ(CS::pickSqlServerDriver({u"SQLite3"_s, u"FreeTDS"_s}), u"FreeTDS"_s);
    EXPECT_EQ(CS::pickSqlServerDriver({u"SQLite3"_s}), QString());
}

TEST(ConnectionString, TranslatesOleDbForSqlServer) {
    struct Case {
        QString oleDb;
        QStringList drivers;
        QString odbc;
    } cases[] = {
        {u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=p@ss;"
         "Initial Catalog=Kordonix;Data Source=SRV\\SQLEXPRESS"_s,
         kMsAndTds,
         u"Driver={ODBC Driver 18 for SQL Server};Server=SRV\\SQLEXPRESS;Database=Kordonix;UID=sa;PWD={p@ss}"_s},
        {u"Provider=SQLNCLI11;Integrated Security=SSPI;Initial Catalog=KX;Data Source=srv"_s,
         kMsAndTds,
         u"Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=KX;Trusted_Connection=Yes"_s},
        {u"Provider=MSOLEDBSQL;Data Source=10.0.0.5,1444;Initial Catalog=KX;User ID=kx;Password=\"a;b}c\""_s,
         {u"FreeTDS"_s},
         u"Driver={FreeTDS};Server=10.0.0.5;Port=1444;Database=KX;UID=kx;PWD={a;b}}c}"_s},
        {u"provider = sqloledb ; data source = 'my server' ; initial catalog = {x} ; user id = u"_s,
         kMsAndTds,
         u"Driver={ODBC Driver 18 for SQL Server};Server=my server;Database=x;UID=u;PWD={}"_s},
    };
    for (const Case& c : cases) {
        const CS::Target t = CS::resolve(c.oleDb, u"/opt/kx"_s, c.drivers);
        EXPECT_EQ(t.kind, CS::Kind::Odbc);
        EXPECT_EQ(t.odbc, c.odbc);
        EXPECT_FALSE(t.sqliteOverOdbc);
    }
}

TEST(ConnectionString, SandboxAndDirectOdbc) {
    CS::Target t = CS::resolve(u"Provider=SQLite;Data Source=data/acs.db"_s, u"/opt/kx"_s, {});
    EXPECT_EQ(t.kind, CS::Kind::Sandbox);
    EXPECT_EQ(t.sandboxFile, u"/opt/kx/data/acs.db"_s);
    t = CS::resolve(u"Provider=SQLite;Data Source=\"/tmp/a;b.db\""_s, u"/opt/kx"_s, {});
    EXPECT_EQ(t.sandboxFile, u"/tmp/a;b.db"_s);

    t = CS::resolve(u"DSN=kx;UID=a;PWD=b"_s, u"/opt"_s, {});
    EXPECT_EQ(t.kind, CS::Kind::Odbc);
    EXPECT_EQ(t.odbc, u"DSN=kx;UID=a;PWD=b"_s);
    t = CS::resolve(u"Driver={SQLite3};Database=/tmp/x.db"_s, u"/opt"_s, {});
    EXPECT_TRUE(t.sqliteOverOdbc);
}

TEST(ConnectionString, FailuresNeverCarryTheString) {
    const QString secret = u"Zx9-secret"_s;
    const QString strings[] = {
        u"Provider=Unknown;Password="_s + secret,
        u"Provider=SQLOLEDB;Data Source=srv;Password="_s + secret, // no SQL Server driver
        u""_s,
        u"Provider=SQLite;Password="_s + secret,
    };
    for (const QString& s : strings) {
        const CS::Target t = CS::resolve(s, u"/opt"_s, {u"SQLite3"_s});
        EXPECT_EQ(t.kind, CS::Kind::Invalid);
        EXPECT_FALSE(t.problem.isEmpty());
        EXPECT_FALSE(t.problem.contains(secret));
    }
    Connection c;
    EXPECT_FALSE(c.open(u"Provider=SQLite;Data Source=/nonexistent/"_s + secret));
    EXPECT_FALSE(c.lastError().contains(secret));
    EXPECT_FALSE(c.open(u"Driver={No Such Driver};PWD="_s + secret));
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.lastError().contains(secret));
}

} // namespace

namespace {

TEST(ConnectionString, DataSourceFieldsRoundTrip) {
    CS::DataSource sql;
    sql.server = u"srv\\inst"_s;
    sql.database = u"KX"_s;
    sql.user = u"sa"_s;
    sql.password = u"a;b\"c"_s;
    const QString text = CS::fromDataSource(sql);
    const CS::DataSource back = CS::toDataSource(text);
    EXPECT_FALSE(back.sandbox);
    EXPECT_EQ(back.server, sql.server);
    EXPECT_EQ(back.database, sql.database);
    EXPECT_EQ(back.user, sql.user);
    EXPECT_TRUE(back.password == sql.password); // keep the password out of the output
    EXPECT_EQ(CS::resolve(text, u"/"_s, {u"FreeTDS"_s}).kind, CS::Kind::Odbc);

    CS::DataSource windows = sql;
    windows.windowsAuth = true;
    EXPECT_EQ(CS::fromDataSource(windows),
              u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=KX;"
              "Data Source=srv\\inst"_s);
    EXPECT_TRUE(CS::toDataSource(CS::fromDataSource(windows)).windowsAuth);

    CS::DataSource sandbox;
    sandbox.sandbox = true;
    sandbox.file = u"/tmp/a;b.db"_s;
    const CS::Target t = CS::resolve(CS::fromDataSource(sandbox), u"/"_s, {});
    EXPECT_EQ(t.kind, CS::Kind::Sandbox);
    EXPECT_EQ(t.sandboxFile, sandbox.file);
}

} // namespace
