// The shapes of the changing statements the journal reads, and the values it takes from
// their parameters.
#include "KordonixDB/ChangeCapture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using KordonixDB::StatementShape;
using Kind = StatementShape::Kind;

namespace {

struct ShapeCase {
    const char* name;
    QString text;
    Kind kind;
    QString table;
    QStringList columns;
    QStringList values; // insert: the expressions; update: "column=expression"
    QString where;
};

TEST(ChangeCapture, ReadsTheShapeOfEachKindOfStatement) {
    const ShapeCase cases[] = {
        {"positional insert",
         u"INSERT INTO WorkSchedules VALUES (:Id, :Name, :Comment)"_s,
         Kind::Insert,
         u"WorkSchedules"_s,
         {},
         {u":Id"_s, u":Name"_s, u":Comment"_s},
         {}},
        {"listed insert",
         u"INSERT INTO Employee2Vehicles (EmployeeID, VehicleID) VALUES (:E, NULL)"_s,
         Kind::Insert,
         u"Employee2Vehicles"_s,
         {u"EmployeeID"_s, u"VehicleID"_s},
         {u":E"_s, u"NULL"_s},
         {}},
        {"insert if absent",
         u"INSERT INTO AcsKeys SELECT :KeyNumber, 'a,b', 0 WHERE NOT EXISTS "
         "(SELECT 1 FROM AcsKeys WHERE KeyNumber = :KeyNumber)"_s,
         Kind::Insert,
         u"AcsKeys"_s,
         {},
         {u":KeyNumber"_s, u"'a,b'"_s, u"0"_s},
         {}},
        {"update",
         u"UPDATE EMPLOYEE SET LastName = :L, IsRemoved = 1 WHERE _id = :id"_s,
         Kind::Update,
         u"EMPLOYEE"_s,
         {},
         {u"LastName=:L"_s, u"IsRemoved=1"_s},
         u" WHERE _id = :id"_s},
        {"update with a function in WHERE",
         u"UPDATE PhoneNumbers SET Number = :N WHERE EmployeeId = :E AND lower(Number) = :O"_s,
         Kind::Update,
         u"PhoneNumbers"_s,
         {},
         {u"Number=:N"_s},
         u" WHERE EmployeeId = :E AND lower(Number) = :O"_s},
        {"delete",
         u"DELETE FROM AcsKeys WHERE KeyNumber = :KeyNumber"_s,
         Kind::Delete,
         u"AcsKeys"_s,
         {},
         {},
         u" WHERE KeyNumber = :KeyNumber"_s},
        {"update with a join",
         u"UPDATE EMPLOYEE SET LastName = :L FROM EmployeeGroup g"_s,
         Kind::Other,
         {},
         {},
         {},
         {}},
        {"a read", u"SELECT * FROM EMPLOYEE"_s, Kind::Other, {}, {}, {}, {}},
        {"columns and values disagree",
         u"INSERT INTO T (a, b) VALUES (:a)"_s,
         Kind::Other,
         {},
         {},
         {},
         {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StatementShape s = KordonixDB::shapeOf(c.text);
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == Kind::Other)
            continue;
        EXPECT_EQ(s.table, c.table);
        EXPECT_EQ(s.columns, c.columns);
        EXPECT_EQ(s.where, c.where);
        if (c.kind == Kind::Insert) {
            EXPECT_EQ(s.values, c.values);
        } else if (c.kind == Kind::Update) {
            QStringList sets;
            for (const auto& [column, expression] : s.sets)
                sets << column + u'=' + expression;
            EXPECT_EQ(sets, c.values);
        }
    }
}

TEST(ChangeCapture, TakesParametersAndLiteralsButNoExpressions) {
    const auto param = [](QStringView name) -> std::optional<QVariant> {
        return name == u"Id" ? QVariant(u"{A}"_s) : QVariant();
    };
    EXPECT_EQ(KordonixDB::simpleValue(u":Id"_s, param), QVariant(u"{A}"_s));
    EXPECT_EQ(KordonixDB::simpleValue(u"NULL"_s, param), QVariant());
    EXPECT_EQ(KordonixDB::simpleValue(u"42"_s, param), QVariant(qlonglong(42)));
    EXPECT_EQ(KordonixDB::simpleValue(u"'it''s'"_s, param), QVariant(u"it's"_s));
    EXPECT_FALSE(KordonixDB::simpleValue(u"'a' + 'b'"_s, param));
    EXPECT_FALSE(KordonixDB::simpleValue(u"CURRENT_TIMESTAMP"_s, param));
    EXPECT_FALSE(KordonixDB::simpleValue(u"(SELECT max(IntId) + 1 FROM EmployeeGroup)"_s, param));
}

} // namespace
