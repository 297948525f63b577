/*
 * Checks assigning a key to an employee, looking the pair up from either side and changing the
 * key's dates. A test creates employees through the fixture, calls the functions on db() and reads
 * the tables back through sandbox with plain SQL. AcsKeys holds the key itself, and
 * AcsKey2EmployeeAssignment links it to a holder, with type 0 meaning in force. Number
 * normalisation is tested apart, without a database.
 */
#include "KordonixDB/Keys.h"

#include "DbTest.h"
#include "KordonixDB/Employees.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

class KeysTest : public DbTest {
protected:
    // Inserted with skipKeys, so the employee starts without an assignment. The returned id has
    // braces while the tables store it bare, hence a.mid(1, 36) in the expectations.
    QString employee(const QString& last, const QString& tab) {
        TUserData u;
        u.LASTNAME = last;
        u.TabNumber = tab;
        u.Groupid = kAccounts;
        return InsertEmployee(db(), u, {.skipKeys = true});
    }
    // Filled by position: number, a field left empty, index, comment, start date, end date. The
    // empty end date is stored as NULL.
    TKeyData key(const QString& number, const QString& index = u"1"_s) {
        return {number, {}, index, u"комментарий"_s, u"2024-01-01"_s, {}};
    }
    // Lists the links of a key as id:type, whatever their type, so a deleted link vanishes from
    // the text while a retired one would show another type. GROUP_CONCAT promises no order here,
    // so compare the result where one row is expected.
    QString holders(const QString& number) {
        return sandbox->scalar(
            u"SELECT GROUP_CONCAT(EmployeeId || ':' || AssignmentModificationType, ',') FROM "
            "AcsKey2EmployeeAssignment WHERE AcsKeyId = '"_s +
            number + u"'"_s);
    }
};
KX_BOTH_DRIVERS(KeysTest);

TEST(KeyNumbers, Normalisation) {
    // The low 32 bits are kept: -1 becomes 4294967295, and 281474976710657, which is 2^48 + 1,
    // becomes 1. Plain zero gives an empty string, but -4294967296 is not zero before the cut and
    // so yields 0. A leading $ marks hexadecimal.
    const std::pair<QString, QString> cases[] = {
        {u"-1"_s, u"4294967295"_s},     {u"0"_s, QString()}, {u"12abc"_s, QString()},
        {u"281474976710657"_s, u"1"_s}, {u"007"_s, u"7"_s},  {u"$FF"_s, u"255"_s},
        {u"-4294967296"_s, u"0"_s}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeKeyNumber(in), out) << in.toStdString();
}

TEST_P(KeysTest, AssignWritesKeyRowAndAssignment) {
    const QString a = employee(u"А"_s, u"1"_s);
    AssignKeyDirect(db(), a, key(u"-1"_s, u"4"_s), false);
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT Comment || '|' || StartDate || '|' || IFNULL(EndDate, 'NULL') || '|' || "
                  u"Name || "
                  "'|' || (KeyCode IS NULL AND Description IS NULL) FROM AcsKeys WHERE KeyNumber = "
                  "'4294967295'"_s),
              u"комментарий|2024-01-01|NULL|Ключ 1|1"_s);
    // Index 4 was requested, yet the link stores 1 and the key name above ends in 1. The time has
    // 19 characters, as in 2024-01-01 00:00:00.
    EXPECT_EQ(
        sandbox->scalar(u"SELECT EmployeeId || '|' || IndexNumberOfAssignedKey || '|' || "
                        "AssignmentModificationType || '|' || length(_id) || '|' || "
                        "length(AssignmentModificationDateTime) FROM AcsKey2EmployeeAssignment"_s),
        a.mid(1, 36) + u"|1|0|36|19"_s);
    EXPECT_EQ(GetEmployeeKey(db(), a, u"1"_s), u"4294967295"_s);
    EXPECT_EQ(FindEmployeeByKey(db(), u"4294967295"_s), a);

    // No key for invalid numbers, empty ids or a closed connection.
    AssignKeyDirect(db(), a, key(u"0"_s), false);
    AssignKeyDirect(db(), a, key(u"12abc"_s), false);
    AssignKeyDirect(db(), QString(), key(u"5"_s), false);
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM AcsKeys"_s), 1);
}

TEST_P(KeysTest, KeyHeldInForceByAnotherIsReassignedOnlyWithTheFlag) {
    const QString a = employee(u"А"_s, u"1"_s), b = employee(u"Б"_s, u"2"_s);
    AssignKeyDirect(db(), a, key(u"500"_s), false);
    AssignKeyDirect(db(), b, {u"500"_s, {}, u"2"_s, u"новый"_s, {}, {}}, false);
    EXPECT_EQ(holders(u"500"_s), a.mid(1, 36) + u":0"_s);
    EXPECT_EQ(sandbox->scalar(u"SELECT Comment FROM AcsKeys"_s), u"комментарий"_s);
    // Also when the holder is this very person.
    AssignKeyDirect(db(), a, key(u"500"_s), false);
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM AcsKey2EmployeeAssignment"_s), 1);

    // With the flag the old link is deleted, not retired. The key row is replaced as a whole, so
    // the empty start date clears 2024-01-01.
    AssignKeyDirect(db(), b, {u"500"_s, {}, u"2"_s, u"новый"_s, {}, {}}, true);
    EXPECT_EQ(holders(u"500"_s), b.mid(1, 36) + u":0"_s);
    EXPECT_EQ(sandbox->scalar(u"SELECT Comment || IFNULL(StartDate, '-') || Name FROM AcsKeys"_s),
              u"новый-Ключ 2"_s);
    EXPECT_EQ(GetEmployeeKey(db(), a, u"1"_s), QString());
    EXPECT_EQ(GetEmployeeKey(db(), b, u"2"_s), u"500"_s);
}

TEST_P(KeysTest, KeyWithoutAssignmentInForceIsReplacedAndOldAssignmentsStay) {
    const QString a = employee(u"А"_s, u"1"_s), b = employee(u"Б"_s, u"2"_s);
    AssignKeyDirect(db(), a, key(u"600"_s), false);
    // Type 2 takes the link out of force, so the next call succeeds without the flag. The old link
    // stays, which makes two rows.
    sandbox->exec(u"UPDATE AcsKey2EmployeeAssignment SET AssignmentModificationType = 2"_s);
    AssignKeyDirect(db(), b, {u"600"_s, {}, u"1"_s, {}, {}, u"2030-01-01"_s}, false);
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT IFNULL(Comment, 'NULL') || '|' || IFNULL(StartDate, 'NULL') || '|' || EndDate "
            "FROM AcsKeys"_s),
        u"NULL|NULL|2030-01-01"_s);
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM AcsKey2EmployeeAssignment"_s), 2);
    EXPECT_EQ(FindEmployeeByKey(db(), u"600"_s), b);
}

TEST_P(KeysTest, FailingAssignmentInsertLeavesKeyAndAssignmentsAsTheyWere) {
    const QString a = employee(u"А"_s, u"1"_s), b = employee(u"Б"_s, u"2"_s);
    AssignKeyDirect(db(), a, key(u"700"_s), false);
    const QString before = holders(u"700"_s);
    // In SQLite, RAISE(ABORT) undoes just the failing statement. Whatever the assignment had
    // already changed must be rolled back by AssignKeyDirect itself.
    sandbox->exec(u"CREATE TRIGGER fail_assignment BEFORE INSERT ON AcsKey2EmployeeAssignment "
                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"_s);
    AssignKeyDirect(db(), b, {u"700"_s, {}, u"2"_s, u"новый"_s, {}, {}}, true);
    EXPECT_EQ(holders(u"700"_s), before);
    EXPECT_EQ(sandbox->scalar(u"SELECT Comment || '|' || StartDate || '|' || Name FROM AcsKeys"_s),
              u"комментарий|2024-01-01|Ключ 1"_s);
    // The connection stays usable for the next row.
    sandbox->exec(u"DROP TRIGGER fail_assignment"_s);
    AssignKeyDirect(db(), b, key(u"701"_s), false);
    EXPECT_EQ(FindEmployeeByKey(db(), u"701"_s), b);
}

TEST_P(KeysTest, LookupsSkipRemovedAndAmbiguousHolders) {
    const QString a = employee(u"А"_s, u"1"_s), b = employee(u"Б"_s, u"2"_s);
    AssignKeyDirect(db(), a, key(u"800"_s), false);
    // A second assignment in force (written by another tool) makes the holder ambiguous.
    sandbox->exec(u"INSERT INTO AcsKey2EmployeeAssignment VALUES ('X', '"_s + b.mid(1, 36) +
                  u"', '800', '2024-01-01 00:00:00', 0, 1)"_s);
    EXPECT_EQ(FindEmployeeByKey(db(), u"800"_s), QString());
    EXPECT_EQ(FindEmployeeByKey(db(), u"801"_s), QString());
    // Going from employee to key is not ambiguous: a has a single link, whoever else holds 800.
    EXPECT_EQ(GetEmployeeKey(db(), a, u"1"_s), u"800"_s);
    EXPECT_EQ(GetEmployeeKey(db(), a, u"2"_s), QString());
    sandbox->exec(u"UPDATE EMPLOYEE SET IsRemoved = 1 WHERE LastName = 'А'"_s);
    EXPECT_EQ(GetEmployeeKey(db(), a, u"1"_s), QString());
    db().close();
    EXPECT_EQ(GetEmployeeKey(db(), b, u"1"_s), QString());
    EXPECT_EQ(FindEmployeeByKey(db(), u"800"_s), QString());
}

TEST_P(KeysTest, UpdatePeriodNeverClears) {
    const QString a = employee(u"А"_s, u"1"_s);
    AssignKeyDirect(db(), a, {u"900"_s, {}, u"1"_s, {}, u"2020-01-01"_s, u"2020-12-31"_s}, false);
    const auto period = [&] {
        return sandbox->scalar(u"SELECT StartDate || '|' || EndDate FROM AcsKeys"_s);
    };
    // Both day.month.year and ISO dates are accepted. The end 31.12.9999 is not written, so
    // 2020-12-31 survives while the start moves.
    UpdateKeyPeriod(db(), u"900"_s, u"01.02.2024"_s, u"31.12.9999"_s, u"0"_s);
    EXPECT_EQ(period(), u"2024-02-01|2020-12-31"_s);
    UpdateKeyPeriod(db(), u"900"_s, u""_s, u"2025-01-31"_s, u"3"_s);
    EXPECT_EQ(period(), u"2024-02-01|2025-01-31"_s);
    UpdateKeyPeriod(db(), u"900"_s, u"bad"_s, u""_s, u"0"_s);
    UpdateKeyPeriod(db(), u"0900"_s, u"01.01.2000"_s, u""_s,
                    u"0"_s); // the number is not normalised
    EXPECT_EQ(period(), u"2024-02-01|2025-01-31"_s);
}

} // namespace
