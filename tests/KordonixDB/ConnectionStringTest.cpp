#include "KordonixDB/ConnectionString.h"

#include "KordonixDB/Connection.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;
namespace CS = KordonixDB::ConnectionString;

namespace {

// FreeTDS stands first and the newest Microsoft driver last, so a picker that simply took the
// first entry would fail the tests using this list.
const QStringList kMsAndTds{u"FreeTDS"_s, u"ODBC Driver 17 for SQL Server"_s,
                            u"ODBC Driver 18 for SQL Server"_s};

// Driver names match without regard to case, and the result keeps the installed spelling: the
// lower-case 17 entry comes back in lower case. A list with no usable driver gives an empty name.
// The Windows and non-Windows cases differ because each platform accepts its own set of drivers.
TEST(ConnectionString, PicksTheBestInstalledDriver) {
    struct Case {
        QStringList installed;
        QString picked;
    } cases[] = {
        {kMsAndTds, u"ODBC Driver 18 for SQL Server"_s},
        {{u"FreeTDS"_s, u"odbc driver 17 for sql server"_s}, u"odbc driver 17 for sql server"_s},
        {{u"SQLite3"_s}, QString()},
#ifdef Q_OS_WIN
        // Windows: Microsoft's drivers down to the one every Windows has; no FreeTDS.
        {{u"SQL Server"_s, u"SQL Server Native Client 11.0"_s, u"SQLite3 ODBC Driver"_s},
         u"SQL Server Native Client 11.0"_s},
        {{u"SQL Server"_s, u"ODBC Driver 17 for SQL Server"_s}, u"ODBC Driver 17 for SQL Server"_s},
        {{u"SQLite3"_s, u"SQL Server"_s}, u"SQL Server"_s},
        {{u"FreeTDS"_s}, QString()},
#else
        {{u"SQLite3"_s, u"FreeTDS"_s}, u"FreeTDS"_s},
        {{u"SQL Server"_s, u"SQL Server Native Client 11.0"_s}, QString()},
#endif
    };
    // The installed list is printed on failure, since the loop gives no other hint which case
    // broke.
    for (const Case& c : cases)
        EXPECT_EQ(CS::pickSqlServerDriver(c.installed), c.picked)
            << c.installed.join(u',').toStdString();
}

// Encryption as the stored string asks; without a key as the OLE DB providers did, which
// Driver 18 is told explicitly.
TEST(ConnectionString, EncryptionFollowsTheStoredString) {
    // The base names no encryption key, so each case's extra text, which starts with its own
    // semicolon, is the only source of encryption settings.
    const QString base =
        u"Provider=MSOLEDBSQL;Data Source=srv;Initial Catalog=KX;Integrated Security=SSPI"_s;
    const QString prefix18 =
        u"Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=KX;Trusted_Connection=Yes"_s;
    const QString prefix17 =
        u"Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=KX;Trusted_Connection=Yes"_s;
    // With 17 as the only driver, a string without a key gets no Encrypt at all, where 18 gets
    // Encrypt=Optional. An explicit False also differs: Optional for 18, no for 17.
    const QStringList only17{u"ODBC Driver 17 for SQL Server"_s};
    struct Case {
        QString extra;
        QStringList drivers;
        QString odbc;
    } cases[] = {
        {u""_s, kMsAndTds, prefix18 + u";Encrypt=Optional"_s},
        {u""_s, only17, prefix17},
        {u";Use Encryption for Data=True"_s, kMsAndTds, prefix18 + u";Encrypt=yes"_s},
        {u";Use Encryption for Data=False"_s, kMsAndTds, prefix18 + u";Encrypt=Optional"_s},
        {u";Use Encryption for Data=False"_s, only17, prefix17 + u";Encrypt=no"_s},
        {u";Use Encryption for Data=Mandatory"_s, only17, prefix17 + u";Encrypt=yes"_s},
        {u";Encrypt=Strict"_s, kMsAndTds, prefix18 + u";Encrypt=Strict"_s},
        {u";Encrypt=yes;Trust Server Certificate=True"_s, kMsAndTds,
         prefix18 + u";Encrypt=yes;TrustServerCertificate=yes"_s},
        {u";TrustServerCertificate=False"_s, kMsAndTds, prefix18 + u";Encrypt=Optional"_s},
    };
    // The base directory plays no part in an ODBC result. TrustServerCertificate appears in the
    // output only when the stored value is true; False is dropped, not written as "no".
    for (const Case& c : cases)
        EXPECT_EQ(CS::resolve(base + c.extra, u"/opt/kx"_s, c.drivers).odbc, c.odbc)
            << c.extra.toStdString();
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
         u"Driver={ODBC Driver 18 for SQL Server};Server=SRV\\SQLEXPRESS;Database=Kordonix;UID=sa;PWD={p@ss};Encrypt=Optional"_s},
        {u"Provider=SQLNCLI11;Integrated Security=SSPI;Initial Catalog=KX;Data Source=srv"_s,
         kMsAndTds,
         u"Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=KX;Trusted_Connection=Yes;Encrypt=Optional"_s},
#ifndef Q_OS_WIN
        {u"Provider=MSOLEDBSQL;Data Source=10.0.0.5,1444;Initial Catalog=KX;User ID=kx;Password=\"a;b}c\""_s,
         {u"FreeTDS"_s},
         u"Driver={FreeTDS};Server=10.0.0.5;Port=1444;Database=KX;UID=kx;PWD={a;b}}c};TDS_Version=7.4"_s},
#endif
        {u"provider = sqloledb ; data source = 'my server' ; initial catalog = {x} ; user id = u"_s,
         kMsAndTds,
         u"Driver={ODBC Driver 18 for SQL Server};Server=my server;Database=x;UID=u;PWD={};Encrypt=Optional"_s},
    };
    for (const Case& c : cases) {
        const CS::Target t = CS::resolve(c.oleDb, u"/opt/kx"_s, c.drivers);
        EXPECT_EQ(t.kind, CS::Kind::Odbc);
        EXPECT_EQ(t.odbc, c.odbc);
        EXPECT_FALSE(t.sqliteOverOdbc);
    }
}

TEST(ConnectionString, SandboxAndDirectOdbc) {
    // A relative data source is joined to the base directory: data/acs.db under /opt/kx gives
    // /opt/kx/data/acs.db.
    CS::Target t = CS::resolve(u"Provider=SQLite;Data Source=data/acs.db"_s, u"/opt/kx"_s, {});
    EXPECT_EQ(t.kind, CS::Kind::Sandbox);
    EXPECT_EQ(t.sandboxFile, u"/opt/kx/data/acs.db"_s);
    // The quotes keep the semicolon inside the file name instead of ending the value there, and an
    // absolute path ignores the base directory.
    t = CS::resolve(u"Provider=SQLite;Data Source=\"/tmp/a;b.db\""_s, u"/opt/kx"_s, {});
    EXPECT_EQ(t.sandboxFile, u"/tmp/a;b.db"_s);

    // A string without a Provider that is already ODBC passes through unchanged, even with an
    // empty driver list.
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
    // SQLite3 is the only driver offered, so the SQLOLEDB string has nothing to run on. Each
    // string must be refused with a reason, and that reason must not quote the input.
    for (const QString& s : strings) {
        const CS::Target t = CS::resolve(s, u"/opt"_s, {u"SQLite3"_s});
        EXPECT_EQ(t.kind, CS::Kind::Invalid);
        EXPECT_FALSE(t.problem.isEmpty());
        EXPECT_FALSE(t.problem.contains(secret));
    }
    // The same rule holds one layer up: the secret sits first in a file path, then in a password,
    // and lastError must repeat neither.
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
    // The semicolon and the quote would both break a naively joined string, so this password tests
    // the quoting in both directions.
    sql.password = u"a;b\"c"_s;
    const QString text = CS::fromDataSource(sql);
    const CS::DataSource back = CS::toDataSource(text);
    EXPECT_FALSE(back.sandbox);
    EXPECT_EQ(back.server, sql.server);
    EXPECT_EQ(back.database, sql.database);
    EXPECT_EQ(back.user, sql.user);
    EXPECT_TRUE(back.password == sql.password); // keep the password out of the output
    EXPECT_EQ(CS::resolve(text, u"/"_s, kMsAndTds).kind, CS::Kind::Odbc);

    // The copy still holds the user and password, yet with windowsAuth set neither is written to
    // the text.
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
