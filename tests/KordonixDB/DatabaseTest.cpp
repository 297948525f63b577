#include "DbTest.h"
#include "KordonixDB/CatalogueLists.h"
#include "KordonixDB/DatabaseVersion.h"
#include "KordonixDB/Groups.h"
#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

class StatementTest : public DbTest {};
KX_BOTH_DRIVERS(StatementTest);

TEST_P(StatementTest, TypedParametersRoundTrip) {
    // Column n gets no value in this test until the update, and column l holds a number too wide
    // for 32 bits.
    sandbox->exec(
        u"CREATE TABLE t (g TEXT, s TEXT, b INTEGER, i INTEGER, l BIGINT, y BLOB, n TEXT)"_s);
    // 70000 is above 65535, so a length cut to 16 bits would show. The fill i * 7 wraps at 256
    // and, 7 being odd, passes through all 256 byte values, zero included, so a blob treated as
    // zero-terminated text would come back short.
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    Statement st(db());
    // The id goes in braced and in lower case, the text carries a quote and a comment mark that
    // would break the SQL if pasted into it, and :n is left unbound on purpose.
    const int affected = st.sql(u"INSERT INTO t VALUES (:g, :s, :b, :i, :l, :y, :n)"_s)
                             .guid(u"g"_s, u"{abcdef01-2345-6789-abcd-ef0123456789}"_s)
                             .text(u"s"_s, u"Ёлка 'x' ;--"_s)
                             .boolean(u"b"_s, true)
                             .integer(u"i"_s, -5)
                             .int64(u"l"_s, 281474976710655LL)
                             .bytes(u"y"_s, bytes)
                             .execute();
    EXPECT_EQ(affected, 1);
    // Ids are stored without braces and in upper case, whatever form the caller passed.
    EXPECT_EQ(sandbox->scalar(u"SELECT g FROM t"_s), u"ABCDEF01-2345-6789-ABCD-EF0123456789"_s);
    // The same Statement is reused: sql() begins a new command, and open() returns the number of
    // rows. The unbraced id matches just as the braced one did.
    ASSERT_EQ(st.sql(u"SELECT * FROM t WHERE g = :g AND s = :s"_s)
                  .guid(u"g"_s, u"ABCDEF01-2345-6789-ABCD-EF0123456789"_s)
                  .text(u"s"_s, u"Ёлка 'x' ;--"_s)
                  .open(),
              1);
    // Reading adds the braces back, and column names match in either case.
    EXPECT_EQ(st.guidAt(0, u"G"_s), u"{ABCDEF01-2345-6789-ABCD-EF0123456789}"_s);
    EXPECT_EQ(st.textAt(0, u"S"_s), u"Ёлка 'x' ;--"_s);
    EXPECT_TRUE(st.boolAt(0, u"b"_s));
    EXPECT_EQ(st.integerAt(0, u"i"_s), -5);
    EXPECT_EQ(st.integerAt(0, u"l"_s), 281474976710655LL);
    // 281474976710655 is 2^48 - 1. The cast makes the database itself print the number, so
    // rounding inside a driver cannot go unnoticed.
    EXPECT_EQ(sandbox->scalar(u"SELECT CAST(l AS TEXT) FROM t"_s), u"281474976710655"_s);
    EXPECT_EQ(st.bytesAt(0, u"y"_s), bytes);
    EXPECT_TRUE(st.isNullAt(0, u"n"_s)); // never given a value
    EXPECT_EQ(st.textAt(0, u"n"_s), QString());
    EXPECT_EQ(st.textAt(1, u"s"_s), QString()); // past the last row
    // A row past the end or an unknown column reads as an empty text and does not throw, unlike
    // the bad SQL at the end of this test.
    EXPECT_EQ(st.textAt(0, u"missing"_s), QString());

    // A repeated name binds every occurrence; an update reports its row count.
    EXPECT_EQ(st.sql(u"UPDATE t SET s = :v, n = :v WHERE i = :i"_s)
                  .text(u"v"_s, u"z"_s)
                  .integer(u"i"_s, -5)
                  .execute(),
              1);
    EXPECT_EQ(sandbox->scalar(u"SELECT s || n FROM t"_s), u"zz"_s);
    // Matching no row is a normal result of 0, not an error.
    EXPECT_EQ(st.sql(u"DELETE FROM t WHERE i = :i"_s).integer(u"i"_s, 99).execute(), 0);
    EXPECT_THROW(st.sql(u"SELECT nope FROM t"_s).open(), DatabaseError);
}

TEST_P(StatementTest, DatabaseVersion) {
    EXPECT_TRUE(GetDatabaseVersion(db()).ok);
    EXPECT_EQ(GetDatabaseVersion(db()).line, u"Версия БД 3.2.15"_s);
    const std::pair<QString, QString> cases[] = {{u"3.2"_s, u"Версия БД 3.2"_s},
                                                 {u"3"_s, u"Ошибка"_s},
                                                 {u"3..1"_s, u"Ошибка"_s},
                                                 {u"3.2.x"_s, u"Ошибка"_s},
                                                 {u"1.2.3.4"_s, u"Ошибка"_s}};
    for (const auto& [value, line] : cases) {
        sandbox->exec(u"UPDATE variables SET value = '"_s + value + u"' WHERE name = 'version'"_s);
        const DatabaseVersion v = GetDatabaseVersion(db());
        EXPECT_TRUE(v.ok) << value.toStdString();
        EXPECT_EQ(v.line, line);
    }
    sandbox->exec(u"DELETE FROM variables"_s);
    EXPECT_TRUE(GetDatabaseVersion(db()).ok);
    EXPECT_EQ(GetDatabaseVersion(db()).line, u"Ошибка"_s);
    sandbox->exec(u"DROP TABLE variables"_s);
    EXPECT_THROW(GetDatabaseVersion(db()), DatabaseError);
    db().close();
    EXPECT_EQ(GetDatabaseVersion(db()).line, u"Ошибка"_s);
}

// A routine that swallows a database error still returns its "nothing" value, and the
// connection names the routine and the driver's reason for the callers that report it.
// A write that fails returns the failure and notes it on the connection; a read throws
// and notes nothing.
TEST_P(StatementTest, WriteFailuresAreResultsNotedOnTheConnection) {
    QList<Connection::Failure> seen;
    db().setFailureSink([&](const Connection::Failure& f) { seen.append(f); });
    EXPECT_FALSE(db().lastFailure().has_value());
    const WriteResult<QString> written = InsertEmployeeGroup(db(), u"Склад"_s, {}, {}, true);
    EXPECT_FALSE(written.failed());
    EXPECT_EQ(written->size(), 38);

    sandbox->exec(u"DROP TABLE EmployeeGroup"_s);
    const WriteResult<QString> failed = InsertEmployeeGroup(db(), u"Склад"_s, {}, {}, true);
    ASSERT_TRUE(failed.failed());
    EXPECT_FALSE(failed.busy());
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_EQ(failed.failure()->routine, u"InsertEmployeeGroup"_s);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].routine, u"InsertEmployeeGroup"_s);
    EXPECT_TRUE(seen[0].reason.contains(u"EmployeeGroup"_s, Qt::CaseInsensitive))
        << seen[0].reason.toStdString();
    EXPECT_EQ(db().failureCount(), 1);

    sandbox->exec(u"DROP TABLE variables"_s);
    EXPECT_THROW(GetDatabaseVersion(db()), DatabaseError);
    EXPECT_EQ(db().failureCount(), 1);
}

TEST_P(StatementTest, CatalogueLists) {
    // Duplicate, removed and nameless roots are not listed.
    sandbox->exec(u"INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved) VALUES "
                  "('10000000-0000-0000-0000-000000000003', NULL, 'ФИЛИАЛ', 0), "
                  "('10000000-0000-0000-0000-000000000004', NULL, 'Старый', 1), "
                  "('10000000-0000-0000-0000-000000000005', NULL, '', 0)"_s);
    // An empty parent id asks for the root groups. The added ФИЛИАЛ differs from the sample root
    // in case alone, and the earlier one keeps its place.
    const NameValueList roots = LoadChildGroupList(db(), QString());
    ASSERT_EQ(roots.count(), 2);
    EXPECT_EQ(roots.valueOr(u"Головной офис"_s), kRootOffice);
    EXPECT_EQ(roots.valueOr(u"Филиал"_s), kRootBranch);
    // The id is lowered to show that the parent lookup does not depend on its case.
    const NameValueList children = LoadChildGroupList(db(), kRootOffice.toLower());
    EXPECT_EQ(children.count(), 2);
    EXPECT_EQ(children.valueOr(u"Бухгалтерия"_s), kAccounts);

    // Subtracting from 3 turns order 1 into 2 and 2 into 1, so a list that ignored PhotoOrder
    // would come out the wrong way round.
    sandbox->exec(u"UPDATE PhotoContent SET PhotoOrder = 3 - PhotoOrder"_s);
    const NameValueList photos = LoadPhotoContentList(db());
    ASSERT_EQ(photos.count(), 2);
    EXPECT_EQ(photos.items().at(0).name, u"Фото документа"_s);
    EXPECT_EQ(photos.items().at(0).value, u"2"_s);

    TListAddField fields;
    LoadAdditionalFieldList(db(), fields);
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.at(0).FieldName, u"Дата приёма"_s);
    EXPECT_EQ(fields.at(0).FieldType, u"3"_s);
    EXPECT_EQ(fields.at(1).FieldName, u"Дата увольнения"_s);
    EXPECT_EQ(fields.at(1).FieldId, u"{30000000-0000-0000-0000-000000000001}"_s);
    // A successful load replaces the list, so an empty table must empty it.
    sandbox->exec(u"DELETE FROM AdditionalFields"_s);
    LoadAdditionalFieldList(db(), fields);
    EXPECT_TRUE(fields.isEmpty());

    db().close();
    // One blank record is put in first: when the connection is closed this loader leaves the
    // caller's list as it was, whereas the two loaders that return a list return an empty one.
    fields = {TAddField{}};
    LoadAdditionalFieldList(db(), fields);
    EXPECT_EQ(fields.size(), 1);
    EXPECT_TRUE(LoadChildGroupList(db(), QString()).isEmpty());
    EXPECT_TRUE(LoadPhotoContentList(db()).isEmpty());
}

} // namespace
