#include "KordonixDB/Groups.h"

#include "DbTest.h"
#include "shell/Clock.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

class GroupsTest : public DbTest {
protected:
    // The maps belong to the connection, so they last through a test and are changed by the calls
    // under test.
    LookupLists& lists() { return db().lists(); }
    // Adds a group row by hand; ids are short texts, stored as the sandbox stores ids.
    void group(const QString& id, const QString& parent, const QString& name, int removed = 0) {
        // The values are pasted into the SQL, so a name must not contain a single quote. An empty
        // parent becomes an unquoted NULL, which makes the group a root.
        sandbox->exec(
            u"INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved) VALUES ('%1', %2, '%3', %4)"_s
                .arg(id, parent.isEmpty() ? u"NULL"_s : u"'"_s + parent + u"'"_s, name,
                     QString::number(removed)));
    }
    // Counts removed groups as well, so it rises with each inserted row and does not drop when a
    // group is marked removed.
    int groups() { return sandbox->count(u"SELECT COUNT(*) FROM EmployeeGroup"_s); }
    // Tests take the difference around a call: no change means the answer came from memory.
    qint64 statements() { return db().statementCount(); }
};
KX_BOTH_DRIVERS(GroupsTest);

TEST(GroupPathSegments, SplitRules) {
    // A blank before a segment is dropped and one after it is kept, so "Завод &Цех 1 " gives
    // "Завод " and "Цех 1 ". Empty and blank segments vanish, and line breaks divide whatever the
    // separator is. Quotes of either kind shield a separator and stay in the text; an unclosed
    // quote shields everything to the end. With / as the separator, & is an ordinary character.
    const struct {
        QString path;
        QChar sep;
        QStringList segments;
    } cases[] = {
        {u"Завод&Цех 1&Участок 2"_s, u'&', {u"Завод"_s, u"Цех 1"_s, u"Участок 2"_s}},
        {u"Завод& Цех 1"_s, u'&', {u"Завод"_s, u"Цех 1"_s}},
        {u"Завод &Цех 1 "_s, u'&', {u"Завод "_s, u"Цех 1 "_s}},
        {u"&&Завод&&&Цех&"_s, u'&', {u"Завод"_s, u"Цех"_s}},
        {u"  & &Завод"_s, u'&', {u"Завод"_s}},
        {u"Завод\r\nЦех\nУчасток"_s, u'&', {u"Завод"_s, u"Цех"_s, u"Участок"_s}},
        {u"Завод&\"Цех & склад\"&'А&Б'x"_s, u'&', {u"Завод"_s, u"\"Цех & склад\""_s, u"'А&Б'x"_s}},
        {u"Завод&\"незакрытая&кавычка"_s, u'&', {u"Завод"_s, u"\"незакрытая&кавычка"_s}},
        {u"Завод/Цех&1"_s, u'/', {u"Завод"_s, u"Цех&1"_s}},
        {u""_s, u'&', {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitGroupPath(c.path, c.sep), c.segments) << c.path.toStdString();
}

TEST_P(GroupsTest, PathMapListsEachRootWithItsSubtreeFromOneQuery) {
    // Names with blanks at the ends: only the whole path is trimmed. A removed group
    // hides its sub-tree.
    group(u"A"_s, {}, u" Цех "_s);
    group(u"B"_s, u"A"_s, u"Участок "_s);
    group(u"C"_s, u"B"_s, u"Смена"_s);
    // S is not marked removed itself, but its parent R is, so neither may appear in the maps.
    group(u"R"_s, u"10000000-0000-0000-0000-000000000002"_s, u"Архив"_s, 1);
    group(u"S"_s, u"R"_s, u"Старый склад"_s);
    group(u"T"_s, {}, u"Удалённый корень"_s, 1);
    // One statement for nine listed groups shows that the tree is read at once and put together in
    // memory, not level by level.
    const qint64 before = statements();
    LoadGroupPathMap(db());
    EXPECT_EQ(statements() - before, 1);
    // Each group is followed at once by those below it. For C the raw path is " Цех &Участок
    // &Смена": the outer blank goes and the inner ones stay. For A and B the closing blank is an
    // outer one, so it goes too.
    EXPECT_EQ(lists().GroupIdsByPath.lines(),
              QStringList({
                  u"Головной офис="_s + kRootOffice,
                  u"Головной офис&Бухгалтерия="_s + kAccounts,
                  u"Головной офис&Бухгалтерия&Расчётная группа="_s + kPayroll,
                  u"Головной офис&Отдел кадров="_s + kPersonnel,
                  u"Филиал="_s + kRootBranch,
                  u"Филиал&Склад="_s + kStore,
                  u"Цех={A}"_s,
                  u"Цех &Участок={B}"_s,
                  u"Цех &Участок &Смена={C}"_s,
              }));
    // The second map must hold the same pairs in the same order, with id and path exchanged.
    QStringList byId;
    for (const auto& i : lists().GroupIdsByPath.items())
        byId << i.value + u"="_s + i.name;
    EXPECT_EQ(lists().GroupPathsById.lines(), byId);
    // Path lookup ignores case, Cyrillic letters included.
    EXPECT_EQ(lists().GroupIdsByPath.valueOr(u"головной ОФИС&БУХГАЛТЕРИЯ"_s), kAccounts);

    // The sub-tree below one group, added behind what is there.
    lists().GroupIdsByPath.clear();
    lists().GroupPathsById.clear();
    // The text given is used as the path of the starting group, which is not listed itself, so no
    // entry for Офис alone appears.
    CollectGroupPaths(db(), kRootOffice, u"Офис"_s);
    EXPECT_EQ(lists().GroupIdsByPath.lines(),
              QStringList({u"Офис&Бухгалтерия="_s + kAccounts,
                           u"Офис&Бухгалтерия&Расчётная группа="_s + kPayroll,
                           u"Офис&Отдел кадров="_s + kPersonnel}));

    // Reloading replaces; a closed connection leaves the maps empty.
    LoadGroupPathMap(db());
    // Six sample groups plus A, B and C.
    EXPECT_EQ(lists().GroupIdsByPath.count(), 9);
    db().close();
    // The old entries must go even though nothing can be read, otherwise ids from an earlier load
    // would still be handed out.
    LoadGroupPathMap(db());
    EXPECT_TRUE(lists().GroupIdsByPath.isEmpty());
    EXPECT_TRUE(lists().GroupPathsById.isEmpty());
}

TEST_P(GroupsTest, ParentCycleInTheDataDoesNotLoopTheWalk) {
    // X and Y are each other's parent, so neither can be reached from a root; the walk has to be
    // started at X by hand.
    group(u"X"_s, u"Y"_s, u"Икс"_s);
    group(u"Y"_s, u"X"_s, u"Игрек"_s);
    // Y is listed once and the walk ends when it leads back to X. Without that stop it would never
    // finish.
    CollectGroupPaths(db(), u"X"_s, u"Икс"_s);
    EXPECT_EQ(lists().GroupIdsByPath.lines(), QStringList({u"Икс&Игрек={Y}"_s}));
}

TEST_P(GroupsTest, ExistingPathsResolveFromMemory) {
    LoadGroupPathMap(db());
    // An empty separator means &. Case, a blank after a separator, doubled or closing separators
    // and a line break all lead to the same known group, because the path is split and rejoined
    // before the lookup.
    const struct {
        QString path;
        QString separator;
        QString id;
    } cases[] = {
        {u"Головной офис&Бухгалтерия"_s, {}, kAccounts},
        {u"головной ОФИС&бухгалтерия&РАСЧЁТНАЯ ГРУППА"_s, u"&"_s, kPayroll},
        {u"Головной офис& Бухгалтерия"_s, {}, kAccounts},
        {u"Головной офис&&Бухгалтерия&"_s, {}, kAccounts},
        {u"Филиал\r\nСклад"_s, {}, kStore},
        {u"Филиал"_s, u"/-"_s, kRootBranch},
    };
    // No statement and still six groups: known paths cost no query and create nothing.
    const qint64 before = statements();
    for (const auto& c : cases)
        EXPECT_EQ(EnsureGroupPath(db(), c.path, c.separator), c.id) << c.path.toStdString();
    EXPECT_EQ(statements(), before);
    EXPECT_EQ(groups(), 6);
}

TEST_P(GroupsTest, MissingLevelsAreCreatedOnceAndRecorded) {
    LoadGroupPathMap(db());
    // The office is known, so two levels are inserted and the group count goes from 6 to 8. The
    // returned id is that of the last level.
    const QString id = EnsureGroupPath(db(), u"Головной офис&Новый цех&Участок"_s);
    ASSERT_EQ(id.size(), 38);
    EXPECT_EQ(groups(), 8);
    // The level in between is recorded too, in both maps, not just the one whose id is returned.
    const QString shop = lists().GroupIdsByPath.valueOr(u"Головной офис&Новый цех"_s);
    EXPECT_EQ(lists().GroupPathsById.valueOr(shop), u"Головной офис&Новый цех"_s);
    EXPECT_EQ(lists().GroupPathsById.valueOr(id), u"Головной офис&Новый цех&Участок"_s);
    // The table holds ids without braces, so mid(1, 36) cuts the brace from each end before
    // comparing.
    EXPECT_EQ(sandbox->scalar(u"SELECT ParentID FROM EmployeeGroup WHERE Name = 'Новый цех'"_s),
              kRootOffice.mid(1, 36));
    EXPECT_EQ(sandbox->scalar(u"SELECT ParentID FROM EmployeeGroup WHERE Name = 'Участок'"_s),
              shop.mid(1, 36));

    const qint64 before = statements();
    // The new groups are found in memory at once, in another case, without a reload.
    EXPECT_EQ(EnsureGroupPath(db(), u"ГОЛОВНОЙ ОФИС&новый цех&участок"_s), id);
    EXPECT_EQ(statements(), before);
    // Another separator joins the recorded prefixes too.
    const QString slash = EnsureGroupPath(db(), u"Филиал/Новый"_s, u"/"_s);
    EXPECT_EQ(sandbox->scalar(u"SELECT ParentID FROM EmployeeGroup WHERE Name = 'Новый'"_s),
              kRootBranch.mid(1, 36));
    EXPECT_EQ(lists().GroupPathsById.valueOr(slash), u"Филиал/Новый"_s);
    // Freshly loaded, the created groups are found the same way.
    LoadGroupPathMap(db());
    EXPECT_EQ(lists().GroupIdsByPath.valueOr(u"Головной офис&Новый цех&Участок"_s), id);
}

TEST_P(GroupsTest, BlankBeforeSeparatorMakesANewRootAndRemovedGroupsAreRemade) {
    // Payroll stays unmarked, but with its parent removed it is missing from the map.
    sandbox->exec(u"UPDATE EmployeeGroup SET IsRemoved = 1 WHERE Name = 'Бухгалтерия'"_s);
    LoadGroupPathMap(db());
    EXPECT_FALSE(lists().GroupIdsByPath.hasName(u"Головной офис&Бухгалтерия&Расчётная группа"_s));

    // Both levels are made again, so payroll gets a new id and Бухгалтерия now has two rows, the
    // removed one and its replacement.
    const QString payroll = EnsureGroupPath(db(), u"Головной офис&Бухгалтерия&Расчётная группа"_s);
    EXPECT_NE(payroll, kPayroll);
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM EmployeeGroup WHERE Name = 'Бухгалтерия'"_s),
              2);

    // The blank before the separator is part of the name, so the first level does not match the
    // office and becomes a new root with its own Отдел кадров.
    const QString unit = EnsureGroupPath(db(), u"Головной офис &Отдел кадров"_s);
    EXPECT_NE(unit, kPersonnel);
    // The blank before % in the pattern keeps the real office out of the result, and the brackets
    // make the stored blank visible.
    EXPECT_EQ(
        sandbox->scalar(u"SELECT '[' || Name || ']' || IFNULL(ParentID, 'NULL') FROM EmployeeGroup "
                        "WHERE Name LIKE 'Головной офис %'"_s),
        u"[Головной офис ]NULL"_s);
    EXPECT_EQ(lists().GroupIdsByPath.valueOr(u"Головной офис &Отдел кадров"_s), unit);
}

TEST_P(GroupsTest, UnderSqlServerRulesTrailingBlanksOfEveryLevelDoNotCount) {
    // Where SQL Server's `=` finds each level by its name, the path map finds it too: the
    // rows of the sandbox case above create nothing. The rule set after the load reindexes.
    group(u"A"_s, {}, u" Цех "_s);
    group(u"B"_s, u"A"_s, u"Участок "_s);
    group(u"C"_s, u"B"_s, u"Смена"_s);
    LoadGroupPathMap(db());
    db().setTextMatch(TextMatch(TextMatch::Kind::PaddedCaseSensitive));
    const struct {
        QString path;
        QString id;
    } cases[] = {
        {u"Головной офис &Отдел кадров"_s, kPersonnel},
        {u"Головной офис&Отдел кадров  "_s, kPersonnel},
        {u"Цех&Участок&Смена"_s, u"{C}"_s},
        {u"ЦЕХ  &участок&СМЕНА "_s, u"{C}"_s}, // the lists ignore letter case everywhere
        {u"Цех&Участок"_s, u"{B}"_s},
    };
    const qint64 before = statements();
    for (const auto& c : cases)
        EXPECT_EQ(EnsureGroupPath(db(), c.path), c.id) << c.path.toStdString();
    EXPECT_EQ(statements(), before);
    EXPECT_EQ(groups(), 9);

    // Opening again restores the sandbox's own rule.
    ASSERT_TRUE(db().open(sandbox->connectionString()));
    EXPECT_EQ(db().textMatch().kind(), TextMatch::Kind::Exact);
    EXPECT_FALSE(lists().GroupIdsByPath.hasName(u"Цех&Участок"_s));
}

TEST_P(GroupsTest, LevelThatCannotBeCreatedLeavesTheNextAsARoot) {
    // The trigger refuses one name, so a single level can fail while those around it succeed.
    sandbox->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON EmployeeGroup WHEN NEW.Name = 'Плохой' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    LoadGroupPathMap(db());
    // Филиал is found, Плохой gives an empty id, and that empty id is then used as the parent of
    // Дальше, which makes it a root.
    const QString id = EnsureGroupPath(db(), u"Филиал&Плохой&Дальше"_s);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT IFNULL(ParentID, 'NULL') FROM EmployeeGroup WHERE Name = 'Дальше'"_s),
              u"NULL"_s);
    // The failed level is not recorded, yet the level after it is, under the full path that was
    // asked for.
    EXPECT_FALSE(lists().GroupIdsByPath.hasName(u"Филиал&Плохой"_s));
    EXPECT_EQ(lists().GroupIdsByPath.valueOr(u"Филиал&Плохой&Дальше"_s), id);
    // When the last level fails there is no id to return, so the result is empty.
    EXPECT_EQ(EnsureGroupPath(db(), u"Плохой"_s), QString());
}

TEST_P(GroupsTest, NewGroupRowLayout) {
    // A fixed time lets both date columns be compared exactly.
    Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    const QString child = InsertEmployeeGroup(db(), u"Цех"_s, QString(), kRootOffice, true);
    const QString off = InsertEmployeeGroup(db(), u"Цех 2"_s, u"примечание"_s, kRootOffice, false);
    const QString root = InsertEmployeeGroup(db(), u"Корень"_s, QString(), QString(), true);
    // The clock is released before the first check, so a failed ASSERT cannot leave the fixed time
    // in place for later tests.
    Clock::setSource({});
    ASSERT_EQ(child.size(), 38);
    EXPECT_EQ(child, child.toUpper());
    // The five digits are the removed flag and then inheritance of access levels, schedules, zones
    // and vehicles. The typeof at the end proves that a flag is stored as a number and not as
    // text.
    const QString columns =
        u"SELECT IFNULL(ParentID, 'NULL') || '|' || IFNULL(Description, 'NULL') || '|' || "
        "CreationDateTime || '|' || ModificationDateTime || '|' || IsRemoved || "
        "IsAccessLevelsInherited || IsWorkSchedulesInherited || IsWorkZonesInherited || "
        "IsVehiclesInherited || '|' || (IntId IS NULL AND ParentIntID IS NULL AND "
        "ExternalCode IS NULL) || '|' || typeof(IsAccessLevelsInherited) FROM EmployeeGroup "
        "WHERE _id = '%1'"_s;
    // With the last argument true, 01110: access levels, schedules and zones are inherited,
    // vehicles are not.
    EXPECT_EQ(sandbox->scalar(columns.arg(child.mid(1, 36))),
              kRootOffice.mid(1, 36) +
                  u"|NULL|2024-03-05 07:08:09|2024-03-05 07:08:09|01110|1|integer"_s);
    // With false, 00110: that argument switches access levels alone.
    EXPECT_EQ(sandbox->scalar(columns.arg(off.mid(1, 36))),
              kRootOffice.mid(1, 36) +
                  u"|примечание|2024-03-05 07:08:09|2024-03-05 07:08:09|00110|1|integer"_s);
    // A root has nothing to inherit from, so its flags are all 0 although true was passed.
    EXPECT_EQ(sandbox->scalar(columns.arg(root.mid(1, 36))),
              u"NULL|NULL|2024-03-05 07:08:09|2024-03-05 07:08:09|00000|1|integer"_s);
    // A group without a name is refused with an empty id.
    EXPECT_EQ(InsertEmployeeGroup(db(), QString(), QString(), QString(), true), QString());
}

TEST_P(GroupsTest, ParentInheritanceAndRemovedMark) {
    // The branch already has the store, so personnel makes two children.
    EXPECT_TRUE(SetGroupParent(db(), kPersonnel, kRootBranch));
    EXPECT_EQ(CountChildGroups(db(), kRootBranch, u"0"_s), 2);
    // An empty parent turns the group into a root, next to the office and the branch.
    EXPECT_TRUE(SetGroupParent(db(), kPersonnel, QString()));
    EXPECT_EQ(CountChildGroups(db(), QString()), 3);
    // An unknown id still gives true: here true means the statement ran, not that a row changed.
    // SetGroupRemoved below answers false for the same id.
    EXPECT_TRUE(SetGroupParent(db(), u"{00000000-0000-0000-0000-00000000FFFF}"_s, kRootBranch));
    EXPECT_FALSE(SetGroupParent(db(), QString(), kRootBranch));

    // Each table gets one row for the store and one for accounts, so a delete that reached too far
    // would show.
    for (const QString& table : {u"EmployeeGroupAcsAccessLevel"_s, u"EmployeeGroupWorkSchedule"_s,
                                 u"EmployeeGroupWorkZone"_s})
        sandbox->exec(u"INSERT INTO %1 VALUES ('a', '10000000-0000-0000-0000-000000000021', 'x'), "
                      "('b', '10000000-0000-0000-0000-000000000011', 'x')"_s.arg(table));
    // Every flag starts at 0, so a 1 found later was set by the call under test.
    sandbox->exec(
        u"UPDATE EmployeeGroup SET IsAccessLevelsInherited = 0, IsWorkSchedulesInherited = 0, "
        "IsWorkZonesInherited = 0"_s);
    EXPECT_TRUE(ResetGroupInheritance(db(), kStore,
                                      {.deleteWorkSchedules = true,
                                       .deleteWorkZones = true,
                                       .inheritWorkSchedules = true,
                                       .inheritWorkZones = true}));
    // The digits count the access level, schedule and zone rows: access levels keep both, the
    // other two tables lose the store's row, hence 211.
    EXPECT_EQ(sandbox->scalar(u"SELECT (SELECT COUNT(*) FROM EmployeeGroupAcsAccessLevel) || "
                              "(SELECT COUNT(*) FROM EmployeeGroupWorkSchedule) || "
                              "(SELECT COUNT(*) FROM EmployeeGroupWorkZone)"_s),
              u"211"_s);
    // Accounts keeps its rows and flags; the store takes schedules and zones from above.
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT GROUP_CONCAT(f) FROM (SELECT IsAccessLevelsInherited || "
            "IsWorkSchedulesInherited || IsWorkZonesInherited AS f FROM EmployeeGroup WHERE _id IN "
            "('10000000-0000-0000-0000-000000000011', '10000000-0000-0000-0000-000000000021') "
            "ORDER BY _id)"_s),
        u"000,011"_s);
    // Without a group id nothing is run, whatever the options ask for.
    EXPECT_FALSE(ResetGroupInheritance(db(), QString(), {.deleteAccessLevels = true}));

    // The mark is passed as text but must be stored as an integer.
    EXPECT_TRUE(SetGroupRemoved(db(), kPersonnel, u"1"_s));
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT IsRemoved || typeof(IsRemoved) FROM EmployeeGroup WHERE Name = 'Отдел кадров'"_s),
        u"1integer"_s);
    EXPECT_FALSE(SetGroupRemoved(db(), u"{00000000-0000-0000-0000-00000000FFFF}"_s, u"1"_s));
    EXPECT_FALSE(SetGroupRemoved(db(), QString(), u"1"_s));
}

TEST_P(GroupsTest, MemberAndChildCountsByFilter) {
    // Accounts gets an active, a locked and a removed person; the store gets one active person.
    sandbox->exec(
        u"INSERT INTO EMPLOYEE (_id, LastName, EmployeeGroupID, IsRemoved, IsLocked) VALUES "
        "('e1', 'А', '10000000-0000-0000-0000-000000000011', 0, 0), "
        "('e2', 'Б', '10000000-0000-0000-0000-000000000011', 0, 1), "
        "('e3', 'В', '10000000-0000-0000-0000-000000000011', 1, 0), "
        "('e4', 'Г', '10000000-0000-0000-0000-000000000021', 0, 0)"_s);
    // Accounts gets an active and a removed vehicle, the store a locked one.
    sandbox->exec(u"INSERT INTO Vehicle (_id, Name, GroupID, IsRemoved, Islocked) VALUES "
                  "('v1', 'А1', '10000000-0000-0000-0000-000000000011', 0, 0), "
                  "('v2', 'А2', '10000000-0000-0000-0000-000000000011', 1, 0), "
                  "('v3', 'А3', '10000000-0000-0000-0000-000000000021', 0, 1)"_s);
    // An empty filter does not restrict, and vehicles are added to the people when asked for.
    // Accounts with "0" and "0" counts e1 and v1, so 2; with removed "1" it counts e3 and v2,
    // again 2. An empty group id covers all groups, 4 people and 3 vehicles. The office gives 0
    // because members of groups below it are not counted.
    const struct {
        QString group, removed, locked;
        bool vehicles;
        int count;
    } cases[] = {
        {kAccounts, u"0"_s, {}, false, 2},
        {kAccounts, {}, {}, false, 3},
        {kAccounts, u"0"_s, u"0"_s, true, 2},
        {kAccounts, u"1"_s, {}, true, 2},
        {kStore, u"0"_s, u"0"_s, true, 1},
        {{}, {}, {}, false, 4},
        {{}, {}, {}, true, 7},
        {kRootOffice, {}, {}, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountGroupMembers(db(), c.group, c.removed, c.locked, c.vehicles), c.count)
            << c.group.toStdString() << " " << c.removed.toStdString() << c.locked.toStdString()
            << c.vehicles;

    sandbox->exec(u"UPDATE EmployeeGroup SET IsRemoved = 1 WHERE Name = 'Отдел кадров'"_s);
    EXPECT_EQ(CountChildGroups(db(), QString()), 2);
    // Without a filter the removed personnel group still counts as a child; with "0" accounts
    // alone is left.
    EXPECT_EQ(CountChildGroups(db(), kRootOffice), 2);
    EXPECT_EQ(CountChildGroups(db(), kRootOffice, u"0"_s), 1);
    EXPECT_EQ(CountChildGroups(db(), kPayroll, u"0"_s), 0);
}

TEST_P(GroupsTest, SapMapsFromGroupsWithSapIds) {
    // Of the six groups three get a number here and one of those is removed, so two are expected
    // in the maps.
    sandbox->exec(u"UPDATE EmployeeGroup SET IntId = 100 WHERE Name = 'Головной офис'"_s);
    sandbox->exec(u"UPDATE EmployeeGroup SET IntId = 110 WHERE Name = 'Бухгалтерия'"_s);
    sandbox->exec(
        u"UPDATE EmployeeGroup SET IntId = 120, IsRemoved = 1 WHERE Name = 'Отдел кадров'"_s);
    // A stale entry is added first to show that loading replaces the map.
    lists().SapGroupIds.add(u"old"_s, u"x"_s);
    ASSERT_TRUE(LoadSapGroupMap(db()));
    EXPECT_EQ(lists().SapGroupIds.lines(),
              QStringList({u"100="_s + kRootOffice, u"110="_s + kAccounts}));
    // The second map leads from a group id to its parent's id, and a root has an empty value after
    // the equals sign.
    EXPECT_EQ(lists().SapGroupParents.lines(),
              QStringList({kRootOffice + u"="_s, kAccounts + u"="_s + kRootOffice}));
}

TEST_P(GroupsTest, NothingValuesWhenNotConnected) {
    // Loaded before closing, so the maps are filled and the failures below come from the lost
    // connection.
    LoadGroupPathMap(db());
    db().close();
    // Новый is not in the maps and would have to be inserted, which fails. Each kind of call has
    // its own value for this: an empty id, false, or -1 for the counts, where 0 would look like a
    // real answer.
    EXPECT_EQ(EnsureGroupPath(db(), u"Новый"_s), QString());
    EXPECT_EQ(InsertEmployeeGroup(db(), u"Новый"_s, QString(), QString(), true), QString());
    EXPECT_FALSE(SetGroupParent(db(), kStore, QString()));
    EXPECT_FALSE(ResetGroupInheritance(db(), kStore, {.deleteAccessLevels = true}));
    EXPECT_FALSE(SetGroupRemoved(db(), kStore, u"1"_s));
    EXPECT_EQ(CountGroupMembers(db(), kStore, u"0"_s, {}, true), -1);
    EXPECT_EQ(CountChildGroups(db(), QString()), -1);
    EXPECT_FALSE(LoadSapGroupMap(db()));
    // An empty path has no segments, so there is no level whose id could be returned.
    EXPECT_EQ(EnsureGroupPath(db(), QString()), QString());
}

} // namespace

TEST_P(GroupsTest, BlankEndedGroupIsFoundAgainByALaterRun) {
    LoadGroupPathMap(db());
    // Makes a second root whose name ends in a blank, and a second Отдел кадров below it.
    const QString first = EnsureGroupPath(db(), u"Головной офис &Отдел кадров"_s);
    const int count = groups();
    // A later run reads the maps afresh, where the new root's path is stored trimmed.
    LoadGroupPathMap(db());
    // After the reload both roots have the path "Головной офис", and a lookup by name returns the
    // entry listed first, the sample office.
    EXPECT_EQ(lists().GroupIdsByPath.valueOr(u"Головной офис"_s), kRootOffice)
        << "the first of equal paths";
    // In the longer path the blank is inside and survives the trimming, so the whole path is found
    // directly. Resolving it level by level from the trimmed root would miss it and create the
    // groups again.
    EXPECT_EQ(EnsureGroupPath(db(), u"Головной офис &Отдел кадров"_s), first);
    EXPECT_EQ(groups(), count) << "nothing created twice";
    // The path without the blank must still lead to the sample group and not to its near twin.
    EXPECT_EQ(EnsureGroupPath(db(), u"Головной офис&Отдел кадров"_s), kPersonnel);
}
