#include "KordonixDB/Employees.h"

#include "DbTest.h"
#include "KordonixDB/Conversions.h"
#include "KordonixDB/Dialect.h"
#include "KordonixDB/Keys.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

class EmployeesTest : public DbTest {
protected:
    // Fills what an insert needs to go through, a group and a name, so each test sets just the
    // fields it is about. The middle name stays empty, which the update test depends on.
    TUserData person(const QString& last, const QString& tab) {
        TUserData u;
        u.LASTNAME = last;
        u.FIRSTNAME = u"Иван"_s;
        u.TabNumber = tab;
        u.Groupid = kAccounts;
        // The key test passes day-first dates under this setting: 01.02.2024 is stored as
        // 2024-02-01.
        u.DateFormat = u"0"_s;
        return u;
    }
    // Takes the record by reference because InsertEmployee writes into it. With search off, a row
    // is added even if the number is taken, which is how duplicates are made below.
    QString insert(TUserData& u, bool search = true) {
        return InsertEmployee(db(), u,
                              {.searchByTabNumber = search,
                               .accessLevelsInherited = true,
                               .workSchedulesInherited = true});
    }
};
KX_BOTH_DRIVERS(EmployeesTest);

TEST_P(EmployeesTest, InsertWritesEveryColumnAndFindsByNormalisedNumber) {
    TUserData u = person(u"Петров"_s, u" 007 "_s);
    u.MIDDLENAME = u"Ильич"_s;
    u.EmpComment = u"первый"_s;
    u.pin = u"1234"_s;
    u.Adress = u"ул. Ленина, 1"_s;
    u.PositionId = kClerk;
    const QString id = InsertEmployee(db(), u,
                                      {.searchByTabNumber = true,
                                       .requireTabNumber = true,
                                       .locked = true,
                                       .accessLevelsInherited = true,
                                       .skipKeys = true});
    ASSERT_EQ(id.size(), 38);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(u.Sid, id);
    EXPECT_EQ(u.TabNumber, u"7"_s);
    EXPECT_FALSE(u.ExsistingUser);
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT LastName || '|' || FirstName || '|' || SecondName || '|' || Comment || '|' || "
            "PinCode || '|' || ResidentialAddress || '|' || EmployeeGroupID || '|' || TableNumber "
            "|| "
            "'|' || EmployeePositionID || '|' || IsRemoved || IsLocked || IsAccessLevelsInherited "
            "|| "
            "IsWorkSchedulesInherited FROM EMPLOYEE"_s),
        u"Петров|Иван|Ильич|первый|1234|ул. Ленина, 1|10000000-0000-0000-0000-000000000011|7|"
        "40000000-0000-0000-0000-000000000001|0110"_s);

    // 007 finds the row holding 7; a row holding "007" is not found by 7.
    TUserData found;
    EXPECT_EQ(FindEmployeeByTableNumber(db(), u"007"_s, true, &found), id);
    EXPECT_TRUE(found.ExsistingUser);
    EXPECT_EQ(found.LASTNAME, u"Петров"_s);
    EXPECT_EQ(found.OldGroupid, kAccounts);
    sandbox->exec(u"UPDATE EMPLOYEE SET TableNumber = '007'"_s);
    EXPECT_EQ(FindEmployeeByTableNumber(db(), u"7"_s, false), QString());
    for (const QString& absent : {u"12.5"_s, u"4294967296"_s, u"0"_s, u""_s})
        EXPECT_EQ(FindEmployeeByTableNumber(db(), absent, false), QString())
            << absent.toStdString();

    // The limit 2^32: rows holding both numbers exist, so a miss means the number was refused.
    for (const QString& n : {u"4294967295"_s, u"4294967296"_s})
        sandbox->exec(u"INSERT INTO EMPLOYEE (_id, LastName, TableNumber, IsRemoved) VALUES ('"_s +
                      newUnbracedId() + u"', 'Граница', '"_s + n + u"', 0)"_s);
    EXPECT_FALSE(FindEmployeeByTableNumber(db(), u"4294967295"_s, false).isEmpty());
    EXPECT_FALSE(FindEmployeeByTableNumber(db(), u"04294967295"_s, false).isEmpty());
    EXPECT_TRUE(FindEmployeeByTableNumber(db(), u"4294967296"_s, false).isEmpty());
    EXPECT_EQ(NormalizeTableNumber(u"4294967295"_s), u"4294967295"_s);
    EXPECT_EQ(NormalizeTableNumber(u"4294967296"_s), QString());
    // A hexadecimal prefix is a typing error in a personnel number (codes still take it).
    for (const QString& typo : {u"x12"_s, u"X12"_s, u"$12"_s, u"0x12"_s, u" 0X12"_s, u"+x12"_s})
        EXPECT_EQ(NormalizeTableNumber(typo), QString()) << typo.toStdString();
    EXPECT_EQ(NormalizeTableNumber(u" +012"_s), u"12"_s);
    EXPECT_EQ(KordonixDB::ParseIntegerText(u"x12"_s), 18);
}

TEST_P(EmployeesTest, DuplicateNumbersAreNotFoundSoAThirdPersonIsMade) {
    // Both people carry number 100, and inserting them without a search lets the second row in.
    TUserData a = person(u"А"_s, u"100"_s), b = person(u"Б"_s, u"100"_s);
    ASSERT_FALSE(insert(a, false).isEmpty());
    ASSERT_FALSE(insert(b, false).isEmpty());
    TUserData c = person(u"В"_s, u"100"_s);
    // This insert does search, but two rows hold 100. An ambiguous number counts as not found, so
    // a third row is added and ExsistingUser stays false.
    EXPECT_FALSE(insert(c).isEmpty());
    EXPECT_FALSE(c.ExsistingUser);
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM EMPLOYEE WHERE TableNumber = '100'"_s), 3);

    // A removed person does not hold the number.
    sandbox->exec(u"UPDATE EMPLOYEE SET IsRemoved = 1 WHERE LastName <> 'В'"_s);
    // With the first two removed, one active row holds 100, so the insert adds nothing, returns
    // that person's id and sets both flags.
    TUserData d = person(u"Г"_s, u"100"_s);
    EXPECT_EQ(insert(d), c.Sid);
    EXPECT_TRUE(d.ExsistingUser);
    EXPECT_TRUE(d.ExsistingTab);
}

TEST_P(EmployeesTest, InsertStopsWithoutGroupOrNamesButReturnsTheFoundId) {
    TUserData a = person(u"Петров"_s, u"5"_s);
    const QString id = insert(a);
    // The number is looked up before the group is checked: 5 is held, so its id comes back even
    // without a group, while 6 is free and nothing can be inserted. An empty or unreadable number
    // stops the call when a number is required.
    struct Case {
        QString tab;
        bool noGroup;
        bool requireTab;
        QString expected;
    } cases[] = {{u"5"_s, true, false, id},
                 {u"6"_s, true, false, QString()},
                 {u""_s, false, true, QString()},
                 {u"abc"_s, false, true, QString()}};
    for (const Case& c : cases) {
        TUserData u = person(u"Сидоров"_s, c.tab);
        // The key is set so that an assignment made in spite of the early stop would show up in
        // the AcsKeys count below.
        u.key = u"555"_s;
        if (c.noGroup)
            u.Groupid.clear();
        EXPECT_EQ(
            InsertEmployee(db(), u, {.searchByTabNumber = true, .requireTabNumber = c.requireTab}),
            c.expected);
    }
    // The middle name is already empty in person(), so clearing these two leaves no name at all.
    // The number still finds the existing row.
    TUserData nameless = person(QString(), u"5"_s);
    nameless.FIRSTNAME.clear();
    nameless.key = u"555"_s;
    EXPECT_EQ(insert(nameless), id);
    // One row in total shows that none of the stopped calls inserted anybody, and no keys shows
    // that even those which found a person left before assigning one.
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM EMPLOYEE"_s), 1);
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM AcsKeys"_s), 0);
}

TEST_P(EmployeesTest, InsertAssignsBothKeysWithNormalisedDates) {
    // Covers the date forms in one insert: a full date, a far-off end date that stands for no end
    // and is stored as NULL, a date left out, and the short 1.3.25, which becomes 2025-03-01.
    TUserData u = person(u"Петров"_s, u"1"_s);
    u.key = u"1001"_s;
    u.KeyComment = u"пропуск"_s;
    u.KeyStart = u"01.02.2024"_s;
    u.KeyEnd = u"31.12.9999"_s;
    u.key2 = u"1002"_s;
    u.Key2End = u"1.3.25"_s;
    const QString id = insert(u);
    // IFNULL is needed around a date expected to be empty, because one NULL would turn the whole
    // joined text into NULL.
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT Comment || '|' || StartDate || '|' || IFNULL(EndDate, 'NULL') || '|' || Name "
            "FROM AcsKeys WHERE KeyNumber = '1001'"_s),
        u"пропуск|2024-02-01|NULL|Ключ 1"_s);
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT IFNULL(StartDate, 'NULL') || '|' || EndDate || '|' || Name FROM AcsKeys "
                  "WHERE KeyNumber = '1002'"_s),
              u"NULL|2025-03-01|Ключ 2"_s);
    // The two keys are told apart by their slot, 1 or 2, the same digit that ends the stored key
    // name.
    EXPECT_EQ(GetEmployeeKey(db(), id, u"1"_s), u"1001"_s);
    EXPECT_EQ(GetEmployeeKey(db(), id, u"2"_s), u"1002"_s);
    EXPECT_EQ(FindEmployeeByKey(db(), u"1002"_s), id);

    // skip-keys leaves the keys of a found person alone
    TUserData again = person(u"Петров"_s, u"1"_s);
    // Number 1 finds the person from above. If the keys were not skipped, 2001 would be added and
    // the count would no longer be 2.
    again.key = u"2001"_s;
    InsertEmployee(db(), again, {.searchByTabNumber = true, .skipKeys = true});
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM AcsKeys"_s), 2);
}

TEST_P(EmployeesTest, LoadAndSelect) {
    // Яковлев is inserted first but sorts after Андреев, so the order of the list below cannot
    // come from the order of insertion.
    TUserData a = person(u"Яковлев"_s, u"1"_s), b = person(u"Андреев"_s, u"2"_s);
    a.pin = u"11"_s;
    const QString ida = insert(a), idb = insert(b);
    sandbox->exec(u"UPDATE EMPLOYEE SET IsRemoved = 1 WHERE LastName = 'Яковлев'"_s);
    TUserData loaded;
    // The result is a row count, with -1 kept for a call that could not be made: 1 for a hit, 0
    // for an unknown id, -1 for an empty id or a closed connection.
    EXPECT_EQ(LoadEmployeeById(db(), ida.toLower(), &loaded), 1); // removed persons included
    EXPECT_EQ(loaded.Sid, ida);
    EXPECT_EQ(loaded.pin, u"11"_s);
    EXPECT_EQ(loaded.Groupid, kAccounts);
    EXPECT_EQ(LoadEmployeeById(db(), u"{00000000-0000-0000-0000-000000000000}"_s), 0);
    EXPECT_EQ(LoadEmployeeById(db(), QString()), -1);

    TListUserData list;
    // An empty filter does not restrict, so the removed person is counted too.
    EXPECT_EQ(SelectEmployees(db(), {}, {}, {}, {}, {}, list), 2);
    EXPECT_EQ(list.at(0).LASTNAME, u"Андреев"_s);
    // The zero flags leave out the removed Яковлев although he is in the same group.
    EXPECT_EQ(SelectEmployees(db(), {}, kAccounts, u"0"_s, u"0"_s, {}, list), 1);
    EXPECT_EQ(list.at(0).Sid, idb);
    EXPECT_EQ(SelectEmployees(db(), {}, {}, {}, {}, u"11"_s, list), 1);
    // Filters are combined: the id alone would match, but the flag does not, so the result is 0.
    EXPECT_EQ(SelectEmployees(db(), idb, {}, u"1"_s, {}, {}, list), 0);
    db().close();
    // A closed connection gives -1, which a caller can tell from an empty result of 0.
    EXPECT_EQ(SelectEmployees(db(), {}, {}, {}, {}, {}, list), -1);
    EXPECT_EQ(LoadEmployeeById(db(), ida), -1);
    EXPECT_EQ(FindEmployeeByTableNumber(db(), u"2"_s, false), QString());
    // An insert over a closed connection reports failure through an empty id and does not throw.
    EXPECT_EQ(insert(b), QString());
}

TEST_P(EmployeesTest, Update) {
    TUserData u = person(u"Петров"_s, u"10"_s);
    u.EmpComment = u"старый"_s;
    insert(u);
    TUserData other = person(u"Другой"_s, u"20"_s);
    insert(other);

    // Names with all three empty change nothing, whatever else is asked.
    TUserData empty = u;
    // The middle name was never set, so all three are now empty. The call is refused as a whole,
    // which is why the new comment is not written either.
    empty.LASTNAME.clear();
    empty.FIRSTNAME.clear();
    empty.EmpComment = u"новый"_s;
    EXPECT_FALSE(UpdateEmployee(db(), empty, {.names = true, .comment = true}));
    EXPECT_EQ(sandbox->scalar(u"SELECT Comment FROM EMPLOYEE WHERE TableNumber = '10'"_s),
              u"старый"_s);

    // Names with the number: a number someone holds, or one that does not read, is not written.
    u.FIRSTNAME.clear();
    // One non-empty name is enough to go on, and the emptied first name is then written as NULL.
    u.MIDDLENAME = u"Ильич"_s;
    u.Adress = u"адрес"_s;
    // Number 20 belongs to the other person, so the row keeps 10. The names and address are still
    // written and the result is still true, so true does not prove that the number changed.
    u.TabNumber = u"20"_s;
    EXPECT_TRUE(UpdateEmployee(db(), u, {.names = true, .tabNumber = true, .address = true}));
    EXPECT_EQ(sandbox->scalar(u"SELECT IFNULL(FirstName, 'NULL') || '|' || SecondName || '|' || "
                              u"ResidentialAddress || "
                              "'|' || TableNumber FROM EMPLOYEE WHERE LastName = 'Петров'"_s),
              u"NULL|Ильич|адрес|10"_s);
    // Nobody holds 30, so 030 is accepted and stored in its normalised form.
    u.TabNumber = u"030"_s;
    EXPECT_TRUE(UpdateEmployee(db(), u, {.names = true, .tabNumber = true}));
    EXPECT_EQ(sandbox->scalar(u"SELECT TableNumber FROM EMPLOYEE WHERE LastName = 'Петров'"_s),
              u"30"_s);
    // An unreadable number is left out like a taken one, and 30 stays.
    u.TabNumber = u"x"_s;
    EXPECT_TRUE(UpdateEmployee(db(), u, {.names = true, .tabNumber = true}));
    EXPECT_EQ(sandbox->scalar(u"SELECT TableNumber FROM EMPLOYEE WHERE LastName = 'Петров'"_s),
              u"30"_s);

    // Group: same group runs nothing; another group sets NeedSyncGroup.
    u.OldGroupid = kAccounts;
    // False here means there was nothing to do, not that the database failed.
    EXPECT_FALSE(UpdateEmployee(db(), u, {.group = true}));
    EXPECT_FALSE(u.NeedSyncGroup);
    // The stored group is still accounts, so this is a real move, and NeedSyncGroup is set in the
    // caller's record.
    u.Groupid = kRootBranch;
    EXPECT_TRUE(UpdateEmployee(db(), u, {.group = true}));
    EXPECT_TRUE(u.NeedSyncGroup);

    // An emptied comment, when asked for, overwrites the old one with NULL. The query also reads
    // the group, to show that the move above was stored and that this call left it alone.
    u.EmpComment.clear();
    u.PositionId = kClerk;
    u.pin = u"77"_s;
    EXPECT_TRUE(UpdateEmployee(db(), u, {.comment = true, .position = true, .pin = true}));
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT IFNULL(Comment, 'NULL') || '|' || EmployeePositionID || '|' || PinCode || '|' "
            "|| EmployeeGroupID FROM EMPLOYEE WHERE LastName = 'Петров'"_s),
        u"NULL|40000000-0000-0000-0000-000000000001|77|10000000-0000-0000-0000-000000000002"_s);

    // Removed persons are not updated.
    sandbox->exec(u"UPDATE EMPLOYEE SET IsRemoved = 1"_s);
    // No active row matches the id, and that is reported as false.
    EXPECT_FALSE(UpdateEmployee(db(), u, {.comment = true}));
}

TEST_P(EmployeesTest, AppendComment) {
    TUserData u = person(u"Петров"_s, u"1"_s);
    const QString id = insert(u);
    // The first text goes into an empty comment and gets no line break before it; the second is
    // joined with a carriage return and line feed.
    EXPECT_TRUE(AppendEmployeeComment(db(), id, u"первая"_s));
    EXPECT_TRUE(AppendEmployeeComment(db(), id, u"вторая"_s));
    EXPECT_EQ(sandbox->scalar(u"SELECT Comment FROM EMPLOYEE"_s), u"первая\r\nвторая"_s);
    // An empty text and an unknown id both give false, and so does the missing table below: the
    // database error becomes a result and does not reach the caller.
    EXPECT_FALSE(AppendEmployeeComment(db(), id, QString()));
    EXPECT_FALSE(AppendEmployeeComment(db(), u"{00000000-0000-0000-0000-000000000000}"_s, u"x"_s));
    sandbox->exec(u"DROP TABLE EMPLOYEE"_s);
    EXPECT_FALSE(AppendEmployeeComment(db(), id, u"x"_s));
}

TEST(Records, InitAndClear) {
    TUserData u;
    // The two routines split the record between them: ClearUserData empties texts and flags and
    // keeps the indexes, InitUserDataIndexes sets the indexes to -1 and keeps the texts. The
    // indexes start at 4 and 2 so that a wrong reset would show.
    u.TabNumberind = 4;
    u.LockValueInd = 2;
    u.LASTNAME = u"x"_s;
    u.SapParentGroupId = u"y"_s;
    u.ExsistingUser = u.ExsistingTab = u.NeedSyncGroup = u.IsNowLocked = true;
    EXPECT_TRUE(ClearUserData(u));
    EXPECT_EQ(u.TabNumberind, 4);
    EXPECT_TRUE(u.LASTNAME.isEmpty() && u.SapParentGroupId.isEmpty());
    EXPECT_FALSE(u.ExsistingUser || u.ExsistingTab || u.NeedSyncGroup || u.IsNowLocked);
    u.LASTNAME = u"x"_s;
    EXPECT_TRUE(InitUserDataIndexes(u));
    EXPECT_EQ(u.TabNumberind, -1);
    EXPECT_EQ(u.LockValueInd, -1);
    EXPECT_EQ(u.LASTNAME, u"x"_s);
}

} // namespace
