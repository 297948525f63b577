// The statement pieces that differ between SQL Server and the sandbox, and the guid
// parameters as each binds them.
#include "KordonixDB/Dialect.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using KordonixDB::Dialect;

TEST(Dialect, GuidParametersAsEachDialectBindsThem) {
    const struct {
        QString id, sqlServer, sqlite;
    } cases[] = {
        {u"{0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13}"_s, u"{0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13}"_s,
         u"0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13"_s},
        {u"5d2c9b7e-1f4a-4e8b-a3c6-9e0d1b2f4a68"_s, u"5d2c9b7e-1f4a-4e8b-a3c6-9e0d1b2f4a68"_s,
         u"5D2C9B7E-1F4A-4E8B-A3C6-9E0D1B2F4A68"_s},
        {u"0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13"_s, u"0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13"_s,
         u"0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13"_s},
        {u" {a1b2c3d4-e5f6-4788-99aa-bbccddeeff00} "_s, u"{a1b2c3d4-e5f6-4788-99aa-bbccddeeff00}"_s,
         u"A1B2C3D4-E5F6-4788-99AA-BBCCDDEEFF00"_s},
        // Not ids: upper case by the full rules all the same.
        {u"{äß}"_s, u"{äß}"_s, u"ÄSS"_s},
        {QString(), QString(), QString()},
    };
    const Dialect sqlServer(Dialect::Kind::SqlServer), sqlite(Dialect::Kind::Sqlite);
    for (const auto& c : cases) {
        EXPECT_EQ(sqlServer.guidParameter(c.id), c.sqlServer) << c.id.toStdString();
        EXPECT_EQ(sqlite.guidParameter(c.id), c.sqlite) << c.id.toStdString();
    }
}

TEST(Dialect, RowLimitsConcatenationAndLockedReads) {
    const Dialect sqlServer(Dialect::Kind::SqlServer), sqlite(Dialect::Kind::Sqlite);
    EXPECT_EQ(u"SELECT "_s + sqlServer.top(1) + u"x FROM t"_s + sqlServer.limit(1),
              u"SELECT TOP 1 x FROM t"_s);
    EXPECT_EQ(u"SELECT "_s + sqlite.top(1) + u"x FROM t"_s + sqlite.limit(1),
              u"SELECT x FROM t LIMIT 1"_s);
    EXPECT_EQ(sqlServer.concat({u"a"_s, u"b"_s}), u"a + b"_s);
    EXPECT_EQ(sqlite.concat({u"a"_s, u"b"_s}), u"a || b"_s);
    EXPECT_EQ(sqlServer.truncate(u"t"_s), u"TRUNCATE TABLE t"_s);
    EXPECT_EQ(sqlite.truncate(u"t"_s), u"DELETE FROM t"_s);
    EXPECT_EQ(sqlServer.lockedRead(), u" WITH (UPDLOCK, HOLDLOCK)"_s);
    EXPECT_EQ(sqlite.lockedRead(), QString());
    EXPECT_EQ(sqlServer.guidOrder(u"_id"_s), u"CONVERT(nvarchar(36), _id)"_s);
    EXPECT_EQ(sqlite.guidOrder(u"_id"_s), u"_id"_s);
}
