// Every statement text the routines run is also the SQL Server text: this runs each
// routine through its paths on a sandbox, collects the texts and parses them as T-SQL.
#include "DbTest.h"
#include "KordonixDB/AdditionalFields.h"
#include "KordonixDB/AnalysisQueries.h"
#include "KordonixDB/CatalogueLists.h"
#include "KordonixDB/Contacts.h"
#include "KordonixDB/DatabaseVersion.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/GroupOverview.h"
#include "KordonixDB/Groups.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Photos.h"
#include "KordonixDB/References.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/TextMatch.h"
#include "KordonixDB/Vehicles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

QStringList collectStatementTexts() {
    SandboxDatabase sandbox(SandboxDriver::Sqlite);
    Connection& c = sandbox.connection();
    QStringList texts;
    c.setStatementObserver([&texts](const QString& t) {
        if (!texts.contains(t))
            texts.append(t);
    });

    GetDatabaseVersion(c);
    LoadChildGroupList(c, QString());
    LoadChildGroupList(c, kRootOffice);
    LoadPhotoContentList(c);
    TListAddField fields;
    LoadAdditionalFieldList(c, fields);

    TUserData u;
    u.LASTNAME = u"Петров"_s;
    u.TabNumber = u"1"_s;
    u.Groupid = kAccounts;
    u.key = u"100"_s;
    u.key2 = u"200"_s;
    u.DateFormat = u"0"_s;
    const QString id = InsertEmployee(c, u, {.searchByTabNumber = true, .reassignKeys = true});
    AssignKeyDirect(c, id, {u"100"_s, {}, u"1"_s, {}, {}, {}}, true); // reassign: delete paths
    UpdateKeyPeriod(c, u"100"_s, u"01.01.2024"_s, QString(), u"0"_s);
    UpdateKeyPeriod(c, u"100"_s, QString(), u"01.01.2024"_s, u"0"_s);
    UpdateKeyPeriod(c, u"100"_s, u"01.01.2024"_s, u"01.01.2025"_s, u"0"_s);
    GetEmployeeKey(c, id, u"1"_s);
    FindEmployeeByKey(c, u"100"_s);
    TUserData loaded;
    LoadEmployeeById(c, id, &loaded);
    FindEmployeeByTableNumber(c, u"1"_s, true, &loaded);
    TListUserData list;
    SelectEmployees(c, {}, {}, {}, {}, {}, list);
    SelectEmployees(c, id, kAccounts, u"0"_s, u"0"_s, u"1"_s, list);
    u.Groupid = kRootBranch;
    u.OldGroupid = kAccounts;
    u.TabNumber = u"2"_s;
    UpdateEmployee(c, u, {.names = true, .tabNumber = true, .address = true});
    UpdateEmployee(c, u,
                   {.names = true, .comment = true, .position = true, .group = true, .pin = true});
    AppendEmployeeComment(c, id, u"x"_s);

    LoadGroupPathMap(c);
    CollectGroupPaths(c, kRootOffice, u"Головной офис"_s);
    EnsureGroupPath(c, u"Новый&Цех"_s); // a root, then a child
    InsertEmployeeGroup(c, u"Без наследования"_s, u"x"_s, kRootOffice, false);
    SetGroupParent(c, kAccounts, kRootBranch);
    ResetGroupInheritance(c, kAccounts, {true, true, true, true, true, true});
    SetGroupRemoved(c, kAccounts, u"1"_s);
    CountGroupMembers(c, kAccounts, u"0"_s, u"0"_s, true);
    CountGroupMembers(c, QString(), QString(), QString(), false);
    CountChildGroups(c, QString());
    CountChildGroups(c, kRootOffice, u"0"_s);
    LoadSapGroupMap(c);
    LoadGroupRows(c, true);
    LoadGroupRows(c, false);
    LoadActiveChildGroups(c, QString());
    LoadActiveChildGroups(c, kRootOffice);
    LoadGroupEmployees(c, kAccounts);
    CountMembersByGroup(c, false);
    CountMembersByGroup(c, true);
    CountMembersOfGroups(c, false, {kAccounts, kPayroll});
    CountMembersOfGroups(c, true, {kAccounts});

    LoadPositionList(c);
    LoadWorkScheduleList(c);
    LoadAccessLevelMap(c);
    TListAccessLevelData levels;
    LoadAccessLevelList(c, levels);
    FindOrCreatePosition(c, u"Новая"_s, QString(), true);
    FindOrCreateWorkSchedule(c, u"Новый"_s, QString(), true);
    const QString level = InsertAccessLevel(c, u"Новый"_s, QString());
    InsertEmployeeWorkSchedule(c, id, u"{50000000-0000-0000-0000-000000000001}"_s);
    InsertEmployeeAccessLevel(c, id, level);
    for (int twice = 0; twice < 2; ++twice) { // inserted, then found
        InsertPositionIfAbsent(c, u"Своя"_s);
        InsertWorkScheduleIfAbsent(c, u"Свой"_s);
        InsertAccessLevelIfAbsent(c, u"Свой"_s);
        InsertEmployeeGroupIfAbsent(c, u"Свой"_s, QString());
        InsertEmployeeGroupIfAbsent(c, u"Свой"_s, kAccounts);
    }
    LoadLiveEmployeesByTableNumber(c);
    LoadKeyAssignments(c);
    LoadStoredKeys(c);
    QSet<QString> pairs;
    LoadLinkPairs(c, u"EmployeeWorkSchedule"_s, pairs);
    LoadLinkPairs(c, u"EmployeeAcsAccessLevel"_s, pairs);
    TUserData numbered;
    numbered.LASTNAME = u"Сидоров"_s;
    numbered.TabNumber = u"9"_s;
    numbered.Groupid = kAccounts;
    InsertEmployeeIfNumberAbsent(c, numbered, false, true, true);
    for (const bool checked : {false, true}) {
        InsertWorkScheduleLink(c, numbered.Sid, u"{50000000-0000-0000-0000-000000000001}"_s,
                               checked);
        InsertAccessLevelLink(c, numbered.Sid, level, checked);
    }
    InsertKeyAndAssignment(c, numbered.Sid, {u"900"_s, {}, u"1"_s, {}, {}, {}});
    UpdateEmployeeColumns(c, numbered, {true, true, true, true});
    LoadPhoneRows(c);
    LoadEmailRows(c);
    InsertPhoneRow(c, numbered.Sid, u"Моб"_s, u"+7"_s, u"916"_s, u"7654321"_s, 1);
    InsertEmailRow(c, numbered.Sid, u"Email"_s, u"b@example.org"_s, 1);
    LoadAdditionalFieldKinds(c);
    for (const int kind : {0, 1, 3}) {
        LoadAdditionalFieldValues(c, kind);
        const QString field = u"{30000000-0000-0000-0000-000000000002}"_s;
        WriteAdditionalFieldValue(c, kind, field, numbered.Sid, u"1"_s, false);   // insert
        WriteAdditionalFieldValue(c, kind, field, numbered.Sid, u"2"_s, true);    // update
        WriteAdditionalFieldValue(c, kind, field, numbered.Sid, QString(), true); // delete
    }
    QString value;
    ReadDbVariable(c, u"version"_s, value);
    WriteDbVariable(c, u"NextDeleteVeh2Emp"_s, u"2024-01-01 00:00:00"_s);

    TempFolder folder;
    const QString photo = folder.write(u"p.jpg"_s, QByteArray(200, 'x'));
    SavePhotoFromFile(c, id, 1, photo, QString(), true);       // insert
    SavePhotoFromStream(c, id, 1, true, QByteArray(200, 'y')); // update
    LoadPhotoStream(c, id, 1);
    QHash<QString, QStringList> photoSlots = LoadPhotoSlots(c);
    SavePhotoFromStream(c, id, 1, true, QByteArray(200, 'z'), &photoSlots[PhotoSlot(id, 1)]);
    QSet<QString> liveIds, pins;
    LoadEmployeePins(c, liveIds, pins);

    FindEmployeeByPhone(c, u"+79161234567"_s, {}, {}, {}, {});
    FindEmployeeByPhone(c, {}, u"+7"_s, u"916"_s, u"1234567"_s, u"Моб"_s);
    SavePhone(c, id, u"+7"_s, u"916"_s, u"1234567"_s, u"Моб"_s, u"+7"_s, u"916"_s,
              u"1234567"_s); // insert
    SavePhone(c, id, u"+7"_s, u"916"_s, u"1234567"_s, u"Моб"_s, u"+7"_s, u"916"_s,
              u"1234567"_s); // update
    SaveEmail(c, id, {}, u"Email"_s, u"a@example.org"_s);
    SaveEmail(c, id, {}, u"Email"_s, u"a@example.org"_s);

    TUserData car;
    car.AutoNumber = u"А1"_s;
    car.AutoGroupID = kAccounts;
    QString vehicle;
    FindOrCreateVehicle(c, car, vehicle);
    LinkVehicleToEmployee(c, id, vehicle, true);
    NameValueList vehicleNumbers;
    LoadLiveVehicles(c, vehicleNumbers);
    LoadVehicleLinkPairs(c);
    ClearVehicleLinks(c, kAccounts);
    ClearVehicleLinks(c, QString());
    LoadVehicleList(c);

    for (const QString& field :
         {u"{30000000-0000-0000-0000-000000000002}"_s, u"{30000000-0000-0000-0000-000000000003}"_s,
          u"{30000000-0000-0000-0000-000000000004}"_s}) {
        SaveAdditionalFieldValue(c, field, id, u"1"_s, false);   // insert
        SaveAdditionalFieldValue(c, field, id, u"2"_s, false);   // update
        SaveAdditionalFieldValue(c, field, id, QString(), true); // delete
    }
    LoadEmployeesInScope(c, std::nullopt);
    LoadEmployeesInScope(c, kRootOffice);
    LoadEmployeesWithLastPassage(c, std::nullopt);
    LoadEmployeesWithLastPassage(c, kRootOffice);
    LoadDismissalValues(c, u"{30000000-0000-0000-0000-000000000001}"_s);
    return texts;
}

TEST(SqlServerSyntax, EveryStatementParsesAsTransactSql) {
    QStringList texts = collectStatementTexts();
    ASSERT_GE(texts.size(), 80);
    const Dialect sqlServer(Dialect::Kind::SqlServer);
    // The texts were collected on the sandbox; its dialect's pieces become SQL Server's.
    const Dialect sqlite(Dialect::Kind::Sqlite);
    const QStringList phone{u"PhoneNumbers.CountryCode"_s, u"PhoneNumbers.CityCode"_s,
                            u"PhoneNumbers.Number"_s};
    const QString assignmentId = u"AcsKey2EmployeeAssignment._id"_s;
    int replaced = 0;
    for (QString& t : texts) {
        if (t.endsWith(u", "_s + sqlite.guidOrder(assignmentId))) {
            t.replace(t.size() - assignmentId.size(), assignmentId.size(),
                      sqlServer.guidOrder(assignmentId));
            ++replaced;
        } else if (t == sqlite.truncate(u"Employee2Vehicles"_s)) {
            t = sqlServer.truncate(u"Employee2Vehicles"_s);
            ++replaced;
        } else if (t.contains(sqlite.concat(phone))) {
            t.replace(sqlite.concat(phone), sqlServer.concat(phone));
            ++replaced;
        }
    }
    EXPECT_EQ(replaced, 3);
    // The insert-if-absent statements read their check with SQL Server's locking hint,
    // which the sandbox leaves out: it goes after the checked table.
    static const QRegularExpression checkedRead(
        u"(NOT EXISTS \\(SELECT [^()]+ FROM [A-Za-z_][A-Za-z0-9_]*)( WHERE )"_s);
    int hinted = 0;
    for (QString& t : texts) {
        if (!t.contains(checkedRead))
            continue;
        t.replace(checkedRead, u"\\1"_s + sqlServer.lockedRead() + u"\\2"_s);
        ++hinted;
    }
    // The employee, the key, the two links, the phone and the four references (a group at the
    // root and below a parent).
    EXPECT_EQ(hinted, 10);
    texts << u"SELECT "_s + sqlServer.top(1) + u"name FROM variables"_s + sqlServer.limit(1);
    texts << collationStatement(); // run at the open on SQL Server only

    const QString node = QStandardPaths::findExecutable(u"node"_s);
    ASSERT_FALSE(node.isEmpty()) << "node not found: scripts/setup installs it";
    const QString modules = QStringLiteral(KX_SQLPARSER_MODULES);
    ASSERT_TRUE(QFile::exists(modules + u"/node-sql-parser/package.json"_s))
        << "node-sql-parser missing in " << modules.toStdString() << ": run scripts/setup";

    TempFolder folder;
    const QString input = folder.write(u"statements.json"_s,
                                       QJsonDocument(QJsonArray::fromStringList(texts)).toJson());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KX_SQLPARSER_MODULES"_s, modules);
    p.setProcessEnvironment(env);
    p.start(node, {QStringLiteral(KX_TSQL_CHECKER), input});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonObject result = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(result.value(u"checked"_s).toInt(), texts.size())
        << p.readAllStandardError().toStdString();
    for (const auto& f : result.value(u"failed"_s).toArray())
        ADD_FAILURE() << f.toObject().value(u"error"_s).toString().toStdString() << "\n  "
                      << f.toObject().value(u"sql"_s).toString().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
