#include "KordonixDB/References.h"

#include "DbTest.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

class ReferencesTest : public DbTest {
protected:
    // The lists belong to the connection object and outlive close(), so they can be inspected
    // after it.
    LookupLists& lists() { return db().lists(); }
};
KX_BOTH_DRIVERS(ReferencesTest);

TEST_P(ReferencesTest, MapLoadersListNamesInResultOrder) {
    sandbox->exec(u"INSERT INTO EmployeePosition VALUES ('40000000-0000-0000-0000-000000000003', "
                  u"'Бухгалтер', '', 0, "
                  "NULL), ('40000000-0000-0000-0000-000000000004', 'Снятая', '', 1, NULL)"_s);
    sandbox->exec(
        u"INSERT INTO AcsAccessLevel VALUES ('60000000-0000-0000-0000-000000000004', 'Архив', NULL, 1)"_s);
    EXPECT_EQ(LoadPositionList(db()), 3);
    EXPECT_EQ(lists().PositionIds.lines(),
              QStringList({u"Бухгалтер={40000000-0000-0000-0000-000000000001}"_s,
                           u"Кладовщик={40000000-0000-0000-0000-000000000002}"_s,
                           u"Бухгалтер={40000000-0000-0000-0000-000000000003}"_s}));
    EXPECT_EQ(lists().PositionIds.valueOr(u"БУХГАЛТЕР"_s), kClerk);
    EXPECT_EQ(LoadWorkScheduleList(db()), 2);
    EXPECT_EQ(lists().WorkScheduleIds.valueOr(u"сменный"_s),
              u"{50000000-0000-0000-0000-000000000002}"_s);
    EXPECT_EQ(LoadAccessLevelMap(db()), 3);
    EXPECT_EQ(lists().AccessLevelIds.lines(),
              QStringList({u"Офис={60000000-0000-0000-0000-000000000002}"_s,
                           u"Полный доступ={60000000-0000-0000-0000-000000000001}"_s,
                           u"Склад={60000000-0000-0000-0000-000000000003}"_s}));

    TListAccessLevelData levels;
    EXPECT_EQ(LoadAccessLevelList(db(), levels), 3);
    ASSERT_EQ(levels.size(), 3);
    EXPECT_EQ(levels[1].Sid, u"{60000000-0000-0000-0000-000000000001}"_s);
    EXPECT_EQ(levels[1].Name, u"Полный доступ"_s);
    sandbox->exec(u"DELETE FROM AcsAccessLevel"_s);
    EXPECT_EQ(LoadAccessLevelList(db(), levels), 0);
    EXPECT_TRUE(levels.isEmpty());

    // An error empties the list and passes; no connection leaves it as it was.
    sandbox->exec(u"DROP TABLE WorkSchedules"_s);
    EXPECT_THROW(LoadWorkScheduleList(db()), DatabaseError);
    EXPECT_TRUE(lists().WorkScheduleIds.isEmpty());
    db().close();
    EXPECT_EQ(LoadPositionList(db()), -1);
    EXPECT_EQ(lists().PositionIds.count(), 3);
    EXPECT_EQ(LoadAccessLevelList(db(), levels), -1);
}

TEST_P(ReferencesTest, UnderSqlServerRulesANameFindsItsBlankEndedRow) {
    sandbox->exec(u"INSERT INTO EmployeePosition VALUES ('40000000-0000-0000-0000-000000000009', "
                  u"'Техник  ', '', 0, NULL)"_s);
    sandbox->exec(u"INSERT INTO WorkSchedules VALUES ('50000000-0000-0000-0000-000000000009', "
                  u"'Ночной ', '')"_s);
    sandbox->exec(u"INSERT INTO AcsAccessLevel VALUES ('60000000-0000-0000-0000-000000000009', "
                  u"'Гараж ', NULL, 0)"_s);
    LoadPositionList(db());
    LoadWorkScheduleList(db());
    LoadAccessLevelMap(db());
    const struct {
        NameValueList* list;
        QString name, id;
    } cases[] = {
        {&lists().PositionIds, u"Техник"_s, u"{40000000-0000-0000-0000-000000000009}"_s},
        {&lists().WorkScheduleIds, u"ночной"_s, u"{50000000-0000-0000-0000-000000000009}"_s},
        {&lists().AccessLevelIds, u"Гараж"_s, u"{60000000-0000-0000-0000-000000000009}"_s},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.list->hasName(c.name)) << c.name.toStdString(); // the sandbox's rule
    for (const auto kind :
         {TextMatch::Kind::PaddedCaseInsensitive, TextMatch::Kind::PaddedCaseSensitive}) {
        db().setTextMatch(TextMatch(kind));
        for (const auto& c : cases)
            EXPECT_EQ(c.list->valueOr(c.name), c.id) << c.name.toStdString();
    }
}

TEST_P(ReferencesTest, PositionsAndSchedulesFoundOrCreated) {
    EXPECT_EQ(FindOrCreatePosition(db(), u"Бухгалтер"_s, QString(), true), kClerk);
    const QString created = FindOrCreatePosition(db(), u"Бухгалтер"_s, QString(), false);
    ASSERT_EQ(created.size(), 38);
    EXPECT_EQ(created, created.toUpper());
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT Name || '|' || typeof(Comment) || Comment || '|' || IsRemoved || '|' || "
                  "IFNULL(PositionCode, 'NULL') FROM EmployeePosition WHERE _id = '"_s +
                  created.mid(1, 36) + u"'"_s),
              u"Бухгалтер|text|0|NULL"_s);
    sandbox->exec(u"UPDATE EmployeePosition SET IsRemoved = 1 WHERE Name = 'Кладовщик'"_s);
    EXPECT_NE(FindOrCreatePosition(db(), u"Кладовщик"_s, u"склад"_s, true),
              u"{40000000-0000-0000-0000-000000000002}"_s);
    EXPECT_EQ(
        sandbox->count(
            u"SELECT COUNT(*) FROM EmployeePosition WHERE Name = 'Кладовщик' AND Comment = 'склад'"_s),
        1);
    EXPECT_EQ(FindOrCreatePosition(db(), QString(), QString(), false), QString());

    EXPECT_EQ(FindOrCreateWorkSchedule(db(), u"Сменный"_s, QString(), true),
              u"{50000000-0000-0000-0000-000000000002}"_s);
    const QString schedule = FindOrCreateWorkSchedule(db(), u"Ночной"_s, QString(), true);
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT name || '|' || typeof(Comment) FROM WorkSchedules WHERE _Id = '"_s +
                  schedule.mid(1, 36) + u"'"_s),
              u"Ночной|text"_s);

    // A failure is the result, with an empty id.
    sandbox->exec(u"DROP TABLE EmployeePosition"_s);
    sandbox->exec(u"DROP TABLE WorkSchedules"_s);
    for (const WriteResult<QString>& failed :
         {FindOrCreatePosition(db(), u"Новая"_s, QString(), true),
          FindOrCreateWorkSchedule(db(), u"Новый"_s, QString(), false)}) {
        EXPECT_TRUE(failed.failed());
        EXPECT_EQ(failed.value(), QString());
    }
}

TEST_P(ReferencesTest, AccessLevelsAndEmployeeLinks) {
    // This function returns a bare id of 36 characters, whereas InsertEmployeeAccessLevel below
    // returns 38 with braces. An empty description becomes NULL, unlike the comment of a position.
    const QString plain = InsertAccessLevel(db(), u"Гараж"_s, QString());
    const QString described = InsertAccessLevel(db(), u"Двор"_s, u"внутренний двор"_s);
    ASSERT_EQ(plain.size(), 36);
    // The inner query sorts by name so that the joined text has a predictable order.
    EXPECT_EQ(sandbox->scalar(u"SELECT GROUP_CONCAT(x, ',') FROM (SELECT Name || ':' || "
                              u"IFNULL(Description, 'NULL') || ':' || "
                              "IsRemoved AS x FROM AcsAccessLevel WHERE _id IN ('"_s +
                              plain + u"', '"_s + described + u"') ORDER BY Name)"_s),
              u"Гараж:NULL:0,Двор:внутренний двор:0"_s);

    const QString employee = u"{70000000-0000-0000-0000-000000000001}"_s;
    // Ids are passed with braces and stored without them. The access level link below takes a bare
    // level id just as well.
    const QString schedule =
        InsertEmployeeWorkSchedule(db(), employee, u"{50000000-0000-0000-0000-000000000001}"_s);
    ASSERT_EQ(schedule.size(), 36);
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT _id || '|' || EmployeeId || '|' || WorkScheduleId FROM EmployeeWorkSchedule"_s),
        schedule + u"|70000000-0000-0000-0000-000000000001|50000000-0000-0000-0000-000000000001"_s);
    const QString level = InsertEmployeeAccessLevel(db(), employee, plain);
    ASSERT_EQ(level.size(), 38);
    EXPECT_EQ(
        sandbox->scalar(u"SELECT _id || '|' || EmployeeId || '|' || AcsAccessLevelId || '|' || "
                        "IFNULL(ExpirationDateTime, 'NULL') FROM EmployeeAcsAccessLevel"_s),
        level.mid(1, 36) + u"|70000000-0000-0000-0000-000000000001|"_s + plain + u"|NULL"_s);
    EXPECT_EQ(InsertEmployeeWorkSchedule(db(), employee, QString()), QString());
    EXPECT_EQ(InsertEmployeeAccessLevel(db(), QString(), plain), QString());
    EXPECT_EQ(InsertAccessLevel(db(), QString(), u"x"_s), QString());

    sandbox->exec(u"DROP TABLE EmployeeAcsAccessLevel"_s);
    EXPECT_EQ(InsertEmployeeAccessLevel(db(), employee, plain), QString());
    db().close();
    EXPECT_EQ(InsertAccessLevel(db(), u"Гараж"_s, QString()), QString());
    EXPECT_EQ(InsertEmployeeWorkSchedule(db(), employee, plain), QString());
}

// A link is added only when the same link is absent; the columns are found by position
// in the table's own metadata, whatever their names; without metadata the link is added.
TEST_P(ReferencesTest, EmployeeLinksAreNotDuplicated) {
    const QString employee = u"{70000000-0000-0000-0000-000000000001}"_s;
    const QString schedule = u"{50000000-0000-0000-0000-000000000001}"_s;
    const QString level = u"{60000000-0000-0000-0000-000000000001}"_s;
    // Packs both counts into one number: schedule links are the tens and access level links the
    // units, so 11 is one of each and 21 is two schedules and one level.
    const auto links = [this] {
        return sandbox->count(u"SELECT count(*) FROM EmployeeWorkSchedule"_s) * 10 +
               sandbox->count(u"SELECT count(*) FROM EmployeeAcsAccessLevel"_s);
    };
    const QString s1 = InsertEmployeeWorkSchedule(db(), employee, schedule);
    const QString l1 = InsertEmployeeAccessLevel(db(), employee, level);
    // The bare, lower-case form of the id still matches the stored link, and the id of that
    // existing link is returned instead of a new one.
    EXPECT_EQ(InsertEmployeeWorkSchedule(db(), employee.mid(1, 36).toLower(), schedule), s1);
    EXPECT_EQ(InsertEmployeeAccessLevel(db(), employee, level), l1);
    EXPECT_EQ(links(), 11);
    InsertEmployeeWorkSchedule(db(), employee, u"{50000000-0000-0000-0000-000000000002}"_s);
    EXPECT_EQ(links(), 21);

    // Other column names in the same order: still one link.
    sandbox->exec(u"DROP TABLE EmployeeWorkSchedule"_s);
    sandbox->exec(u"CREATE TABLE EmployeeWorkSchedule (RowKey TEXT, Person TEXT, Plan TEXT)"_s);
    // Column metadata is taken when the connection opens, so a table recreated under an open
    // connection is noticed only after reopening.
    ASSERT_TRUE(db().open(sandbox->connectionString()));
    EXPECT_TRUE(db().linkColumnsProblem().isEmpty());
    InsertEmployeeWorkSchedule(db(), employee, schedule);
    InsertEmployeeWorkSchedule(db(), employee, schedule);
    EXPECT_EQ(links(), 11);

    // No table when the connection opened: no metadata, the reason is kept, links are added.
    sandbox->exec(u"DROP TABLE EmployeeWorkSchedule"_s);
    // A missing link table does not make opening fail; it is just recorded in
    // linkColumnsProblem().
    ASSERT_TRUE(db().open(sandbox->connectionString()));
    EXPECT_TRUE(db().linkColumnsProblem().contains(u"EmployeeWorkSchedule"_s));
    sandbox->exec(u"CREATE TABLE EmployeeWorkSchedule (RowKey TEXT, Person TEXT, Plan TEXT)"_s);
    // The table exists again, but the connection was opened before it did and has no metadata for
    // it. The duplicate check cannot run, so both calls add a row: 2 * 10 + 1 = 21.
    InsertEmployeeWorkSchedule(db(), employee, schedule);
    InsertEmployeeWorkSchedule(db(), employee, schedule);
    EXPECT_EQ(links(), 21);
}

TEST_P(ReferencesTest, VariablesAreReadAndWrittenButNeverCreated) {
    QString value;
    EXPECT_TRUE(ReadDbVariable(db(), u"version"_s, value));
    EXPECT_EQ(value, u"3.2.15"_s);
    EXPECT_TRUE(WriteDbVariable(db(), u"NextDeleteVeh2Emp"_s, u"2024-05-01 00:00:00"_s));
    EXPECT_FALSE(ReadDbVariable(db(), u"NextDeleteVeh2Emp"_s, value));
    EXPECT_EQ(value, QString());
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM variables"_s), 1);

    sandbox->exec(u"INSERT INTO variables VALUES ('NextDeleteVeh2Emp', '')"_s);
    EXPECT_FALSE(ReadDbVariable(db(), u"NextDeleteVeh2Emp"_s, value));
    EXPECT_TRUE(WriteDbVariable(db(), u"NextDeleteVeh2Emp"_s, u"2024-05-01 00:00:00"_s));
    EXPECT_TRUE(ReadDbVariable(db(), u"NextDeleteVeh2Emp"_s, value));
    EXPECT_EQ(value, u"2024-05-01 00:00:00"_s);
    EXPECT_FALSE(WriteDbVariable(db(), QString(), u"x"_s));

    sandbox->exec(u"DROP TABLE variables"_s);
    EXPECT_THROW(ReadDbVariable(db(), u"version"_s, value), DatabaseError);
    // The caller reports a variable it could not write: the failure is not noted.
    const qint64 noted = db().failureCount();
    const WriteResult<bool> written = WriteDbVariable(db(), u"version"_s, u"1.0"_s);
    EXPECT_TRUE(written.failed());
    EXPECT_FALSE(written.value());
    EXPECT_EQ(db().failureCount(), noted);
    db().close();
    EXPECT_FALSE(ReadDbVariable(db(), u"version"_s, value));
    EXPECT_FALSE(WriteDbVariable(db(), u"version"_s, u"1.0"_s));
}

} // namespace
