// The sandbox service over TLS on 127.0.0.1: the check command against it, its refusals,
// and the effects of the write operations on its database.
#include "SandboxService.h"

#include "ServiceTestSupport.h"
#include "commands/ServiceCommands.h"
#include "database/Sandbox.h"
#include "service/ServiceConnection.h"
#include "service/ServiceError.h"
#include "support/ScriptedPorts.h"
#include "workspace/Workspace.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// makeDatabase spells these two ids out again inside its INSERT. Change both places together, or
// the tests address employees the database does not hold.
const QString kEmp = u"90000000-0000-0000-0000-000000000001"_s;
const QString kEmp2 = u"90000000-0000-0000-0000-000000000002"_s;
const QString kLevel = u"60000000-0000-0000-0000-000000000001"_s; // sample "Полный доступ"
const QString kPassword = u"Sandbox-Pw-913"_s;

// A sample sandbox database (the acs-sandbox schema) with two employees.
void makeDatabase(const QString& file) {
    QString error;
    // A fatal assertion leaves only this function. The Sandbox constructor that called it goes on
    // and starts the server, so later failures in the same test can be mere consequences of this
    // one.
    ASSERT_TRUE(KordonixDB::Sandbox::create(file, true, &error)) << error.toStdString();
    // Qt keeps connections in one registry per process, and adding a name a second time replaces
    // the first connection. A test may build several sandboxes, hence the random part.
    const QString name = u"fixture-"_s + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The first employee starts with inherited access levels and the second without, so
        // switching inheritance off for the first one in OperationsChangeTheDatabase is a real
        // change.
        ASSERT_TRUE(
            q.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, EmployeeGroupID, "
                   "IsAccessLevelsInherited) VALUES "
                   "('90000000-0000-0000-0000-000000000001', 'Петров', 'Иван', 'Ильич', "
                   "'10000000-0000-0000-0000-000000000011', 1), "
                   "('90000000-0000-0000-0000-000000000002', 'Сидорова', 'Анна', '', "
                   "'10000000-0000-0000-0000-000000000021', 0)"_s));
    }
    // The inner block has already destroyed the query and the database handle. Removing a
    // connection while either is alive makes Qt warn that it is still in use.
    QSqlDatabase::removeDatabase(name);
}

// Member order matters. Both paths are built from dir, so it has to come first. Destruction runs
// backwards, so the server thread is stopped before the temporary folder is deleted.
struct Sandbox {
    QTemporaryDir dir;
    QString file = dir.filePath(u"acs.db"_s);
    QString recordFile = dir.filePath(u"requests.log"_s);
    std::unique_ptr<ServerThread> server;
    quint16 port = 0;

    // The offset shifts the service's clock only; the client keeps the real time. With 600 a
    // header that the client has just made looks ten minutes old to the service, and with -600 it
    // seems to come from the future.
    explicit Sandbox(int clockOffsetSecs = 0) {
        makeDatabase(file);
        SandboxServiceOptions o;
        o.databaseFile = file;
        o.login = u"admin"_s;
        o.password = kPassword;
        o.recordFile = recordFile;
        // The time is read anew at each call, so a shifted clock still runs on and is not frozen
        // at the moment of construction.
        o.now = [clockOffsetSecs] { return QDateTime::currentDateTime().addSecs(clockOffsetSecs); };
        // The lambda below holds a shared pointer, so the service lives on with the handler after
        // this constructor returns.
        auto service = std::make_shared<SandboxService>(o);
        server = std::make_unique<ServerThread>(
            [service](const HttpRequest& r) { return service->handle(r); });
        port = server->startServer();
    }
    // The address is a bare host and port. Tests that post through CurlTransport directly first
    // turn it into a URL with ServiceEndpoint. Passing another password gives a client the service
    // must refuse.
    ServiceSettings settings(const QString& password = kPassword) const {
        return {u"127.0.0.1:%1"_s.arg(port), u"admin"_s, password};
    }
    // Reads the first column of the first row through a connection of its own, so a test sees what
    // is in the database file and not what the service reports. A failed query, a result without
    // rows and a NULL all give an empty string, so a mistyped query shows up as a failed
    // comparison.
    QString cell(const QString& sql) const {
        const QString name = u"probe-"_s + QUuid::createUuid().toString();
        QString v;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return v;
    }
};

// The connection comes back unopened, with nothing but the test CA set. A default
// ServiceConnection lacks that CA, and the untrusted certificate case relies on this.
ServiceConnection trusted() {
    ServiceConnection c;
    c.config.caFile = TestPki::get().caFile;
    return c;
}

TEST(SandboxService, CheckCommandSucceedsAndLogs) {
    Sandbox sb;
    ASSERT_NE(sb.port, 0);
    ScriptedPorts ports;
    Workspace ws;
    // setPorts takes plain pointers, so ports is declared before ws and therefore outlives it.
    ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
    ws.service.config.caFile = TestPki::get().caFile;
    ws.options.ServerURL = sb.settings().serverUrl;
    ws.options.Login = u"admin"_s;
    ws.options.Pass = kPassword;
    ServiceCommands::checkService(ws);
    EXPECT_EQ(ws.options.ServiceStatusText, u"Версия БД3.2.15"_s);
    EXPECT_EQ(ws.log.lines().last(), u"Подключение к серверу KX: Версия БД3.2.15"_s);
    EXPECT_TRUE(ws.service.isOpen());

    QFile rec(sb.recordFile);
    ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
    const QByteArray recorded = rec.readAll();
    // This check also proves that the request was recorded at all. The one after it would pass on
    // an empty file too.
    EXPECT_TRUE(recorded.contains("<o:Password>[redacted]</o:Password>"));
    EXPECT_FALSE(recorded.contains(kPassword.toUtf8()));
}

TEST(SandboxService, RefusalsLeaveNoConnection) {
    Sandbox sb;
    Sandbox late(-600); // its clock lies ten minutes behind: our Created is in its future
    Sandbox ahead(600); // ten minutes ahead: our header has expired
    ASSERT_TRUE(sb.port && late.port && ahead.port);
    struct Case {
        const char* name;
        ServiceSettings settings;
        bool trust;
    };
    // Each case departs from the working setup in one respect: the password, the server's clock or
    // the CA. All of them must end in the same general message, and the name streamed into the
    // assertion tells which one failed.
    const Case cases[] = {
        {"wrong password", sb.settings(u"wrong"_s), true},
        {"expired header", ahead.settings(), true},
        {"created in the future", late.settings(), true},
        {"untrusted certificate", sb.settings(), false},
    };
    for (const Case& c : cases) {
        // Every case gets a new connection, so isOpen() cannot reflect an earlier one.
        ServiceConnection conn = c.trust ? trusted() : ServiceConnection();
        EXPECT_EQ(KXAPIGetVersion(conn, c.settings), u"Ошибка подключения к серверу KX"_s)
            << c.name;
        EXPECT_FALSE(conn.isOpen()) << c.name;
    }
    // The fault texts say why, without the password.
    ServiceConnection conn = trusted();
    // open() stands outside the try block because the wrong password should surface only when
    // probeVersion() sends a request. An exception from open() would fail the test.
    conn.open(sb.settings(u"wrong-pw-77"_s));
    try {
        conn.probeVersion();
        ADD_FAILURE();
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.text(), u"The user name or password is wrong"_s);
    }
    // Refused requests are not recorded.
    EXPECT_FALSE(QFile::exists(sb.recordFile) && QFile(sb.recordFile).size() > 0);
    const quint16 port = sb.port;
    // stop() waits for the thread to end, and the HttpsServer, a local of ServerThread::run(),
    // goes with it. The next call therefore meets a port where nothing listens, not an answer from
    // the service.
    sb.server->stop();
    ServiceConnection stopped = trusted();
    EXPECT_EQ(KXAPIGetVersion(stopped, {u"127.0.0.1:%1"_s.arg(port), u"admin"_s, kPassword}),
              u"Ошибка подключения к серверу KX"_s);
}

// Expires must lie in the future and at most five minutes after Created.
TEST(SandboxService, HeaderLifetimeIsAtMostFiveMinutes) {
    Sandbox sb;
    ServiceConfig config;
    CurlTransport t(TestPki::get().caFile);
    const QString url = ServiceEndpoint(sb.settings().serverUrl);
    // 300 is the boundary itself and must pass. With 400 and 3600 the header is still far from
    // expired, so only the length of its life can be the reason for the refusal.
    const struct {
        int expiresAfterCreatedSecs;
        bool accepted;
    } cases[] = {{300, true}, {400, false}, {3600, false}};
    for (const auto& c : cases) {
        auto header = BuildSecurityHeader(u"admin"_s, kPassword);
        // Expires is counted from the header's own Created and not from the current time, so the
        // tested span is exact however long the test takes.
        header->expires = header->created.addSecs(c.expiresAfterCreatedSecs);
        const QByteArray request = writeEnvelope(config, {header}, [](XmlWriter& w) {
            w.start(NsRole::Service, u"GetVariable"_s);
            w.element(NsRole::Service, u"name"_s, u"Version"_s);
            w.end();
        });
        // The action has to name the operation that the body contains; WrongSoapActionIsAFault
        // shows what happens otherwise.
        const HttpResponse r =
            t.post(url, config[NsRole::Service].toUtf8() + "/ILDataService/GetVariable", request);
        EXPECT_EQ(r.status == 200, c.accepted) << c.expiresAfterCreatedSecs;
        if (!c.accepted) {
            EXPECT_TRUE(r.body.contains("valid for too long")) << c.expiresAfterCreatedSecs;
        }
    }
}

TEST(SandboxService, WrongSoapActionIsAFault) {
    Sandbox sb;
    ServiceConfig config;
    auto header = BuildSecurityHeader(u"admin"_s, kPassword);
    const QByteArray request = writeEnvelope(config, {header}, [](XmlWriter& w) {
        w.start(NsRole::Service, u"GetVariable"_s);
        w.element(NsRole::Service, u"name"_s, u"Version"_s);
        w.end();
    });
    CurlTransport t(TestPki::get().caFile);
    const QString url = ServiceEndpoint(sb.settings().serverUrl);
    // The action names another contract than the one the body's operation is accepted under below.
    // The answer is an HTTP 500 whose body is a fault, which readEnvelope turns into a
    // ServiceError.
    const HttpResponse wrong =
        t.post(url, config[NsRole::Service].toUtf8() + "/ILNetworkConfigurationService/GetVariable",
               request);
    EXPECT_EQ(wrong.status, 500);
    EXPECT_THROW(readEnvelope(wrong.body), ServiceError);
    EXPECT_TRUE(wrong.body.contains("The SOAP action does not match"));
    // The same bytes now pass, so the action alone was at fault. It also shows that a request
    // refused for its action does not count as received, since repeating an accepted one is
    // refused as a replay in TheSameRequestIsTakenOnce.
    const HttpResponse right =
        t.post(url, config[NsRole::Service].toUtf8() + "/ILDataService/GetVariable", request);
    EXPECT_EQ(right.status, 200);
}

// The same bytes again within the header's window are a replay; a retry with Created
// refreshed (as the client sends every call) is a new request.
TEST(SandboxService, TheSameRequestIsTakenOnce) {
    Sandbox sb;
    ServiceConfig config;
    CurlTransport t(TestPki::get().caFile);
    const QString url = ServiceEndpoint(sb.settings().serverUrl);
    const QByteArray action = config[NsRole::Service].toUtf8() + "/ILDataService/GetVariable";
    // Each call builds a new security header. The test keeps the first result in a variable so
    // that it can post identical bytes twice.
    const auto request = [&config] {
        return writeEnvelope(config, {BuildSecurityHeader(u"admin"_s, kPassword)},
                             [](XmlWriter& w) {
                                 w.start(NsRole::Service, u"GetVariable"_s);
                                 w.element(NsRole::Service, u"name"_s, u"Version"_s);
                                 w.end();
                             });
    };
    const QByteArray first = request();
    EXPECT_EQ(t.post(url, action, first).status, 200);
    const HttpResponse again = t.post(url, action, first);
    EXPECT_EQ(again.status, 500);
    EXPECT_TRUE(again.body.contains("already received"));
    QThread::msleep(2); // Created is written to the millisecond
    EXPECT_EQ(t.post(url, action, request()).status, 200);
}

// One scenario on one database, where later steps use what earlier ones left: the employee added
// here is then saved, given a key and queried. Steps cannot be reordered or taken out freely.
TEST(SandboxService, OperationsChangeTheDatabase) {
    Sandbox sb;
    ServiceConnection c = trusted();
    c.open(sb.settings());
    // Refreshing first gives every operation its own Created, so a call is not taken for a repeat
    // of the one before. The header must be refreshed before each attach, here and in the network
    // call below.
    auto call = [&](auto f) {
        c.header().refresh();
        c.attachToConfiguration();
        return f(c.configuration());
    };

    call([&](ConfigurationService& s) {
        // One id is in braces and the other bare, and both forms have to find their row. The sum
        // of 2 below is one lock for each of the two employees.
        s.LockAcsEmployee(QStringList{u"{"_s + kEmp + u"}"_s, kEmp2}, true);
        return 0;
    });
    EXPECT_EQ(sb.cell(u"SELECT SUM(IsLocked) FROM EMPLOYEE"_s), u"2"_s);
    call([&](ConfigurationService& s) {
        s.LockAcsEmployee(QStringList{kEmp2}, false);
        return 0;
    });
    EXPECT_EQ(sb.cell(u"SELECT IsLocked FROM EMPLOYEE WHERE _id = '"_s + kEmp2 + u"'"_s), u"0"_s);

    call([&](ConfigurationService& s) {
        s.RemoveAcsEmployee(u"{"_s + kEmp2.toLower() + u"}"_s);
        return 0;
    });
    // Removal sets a flag: the row is still there for this query to find.
    EXPECT_EQ(sb.cell(u"SELECT IsRemoved FROM EMPLOYEE WHERE _id = '"_s + kEmp2 + u"'"_s), u"1"_s);

    const auto added = call([&](ConfigurationService& s) {
        AcsEmployeeSaveData d;
        d.set(u"LastName"_s, u"Новиков"_s);
        d.set(u"FirstName"_s, u"Олег"_s);
        return s.AddAcsEmployee(u"{10000000-0000-0000-0000-000000000001}"_s, &d);
    });
    ASSERT_TRUE(added && added->hasValue(u"ID"_s));
    const QString newId = added->text(u"ID"_s);
    // The group id was sent in braces and is stored without them. Joining with || gives NULL if
    // either side is NULL, so the comparison also proves that both columns are filled.
    EXPECT_EQ(sb.cell(u"SELECT LastName || '/' || EmployeeGroupID FROM EMPLOYEE WHERE _id = '"_s +
                      newId + u"'"_s),
              u"Новиков/10000000-0000-0000-0000-000000000001"_s);

    // Only the members sent change.
    call([&](ConfigurationService& s) {
        AcsEmployeeSaveData d;
        d.set(u"Comment"_s, u"новый"_s);
        s.SaveAcsEmployee(newId, &d);
        return 0;
    });
    EXPECT_EQ(sb.cell(u"SELECT LastName || '/' || Comment FROM EMPLOYEE WHERE _id = '"_s + newId +
                      u"'"_s),
              u"Новиков/новый"_s);

    const auto key = call([&](ConfigurationService& s) {
        AcsKeySaveData k;
        k.setInt(u"KeyNumber"_s, 123456);
        k.set(u"EndDate"_s, u"2026-01-01T00:00:00"_s);
        return s.ForceAssignAcsKeyForEmployee(newId, 1, &k, false);
    });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text(u"KeyNumber"_s), u"123456"_s);
    EXPECT_EQ(
        sb.cell(u"SELECT EmployeeId FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = '123456'"_s),
        newId);
    // The call helper attaches to the configuration service only, so the network service needs the
    // same two steps by hand.
    c.header().refresh();
    c.attachToNetwork();
    // The key was assigned through one service and is read back through the other, so both must
    // work on the same data.
    const auto keys = c.network().GetAcsKeysForEmployee(newId);
    ASSERT_TRUE(keys && keys->size() == 1);
    EXPECT_EQ(keys->front()->text(u"IndexNumber"_s), u"1"_s);

    // Levels with periods replace the employee's own; inheritance switches.
    std::vector<AccessLevelPeriod> levels;
    levels.emplace_back(kLevel, u"2025-12-31T23:59:59"_s);
    call([&](ConfigurationService& s) {
        s.AddAccessLevelsToEmployeeWithPeriod(kEmp, levels, false);
        return 0;
    });
    call([&](ConfigurationService& s) {
        s.SetUseEmployeeParentAccessLevel(kEmp, false, false);
        return 0;
    });
    const auto data = call([&](ConfigurationService& s) {
        return s.GetAccessLevelsByEmployeeID(kEmp, 0, -1, AccessLevelSortedColumn::None,
                                             SortOrder::None, AccessLevelsOwner::Self);
    });
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->boolValue(u"UseParentAccessLevel"_s));
    ASSERT_EQ(data->itemList(u"AccessLevelsSlimInfo"_s)->size(), 1u);
    EXPECT_EQ(data->itemList(u"AccessLevelsSlimInfo"_s)->front()->text(u"EndDate"_s),
              u"2025-12-31T23:59:59"_s);
    call([&](ConfigurationService& s) {
        // Because the list sent replaces the employee's own levels, an empty one clears them. The
        // count covers the whole table, as no other employee was given a level here.
        s.AddAccessLevelsToEmployeeWithPeriod(kEmp, std::vector<AccessLevelPeriod>{}, false);
        return 0;
    });
    EXPECT_EQ(sb.cell(u"SELECT COUNT(*) FROM EmployeeAcsAccessLevel"_s), u"0"_s);

    // An unknown employee is a fault with a text.
    EXPECT_THROW(call([&](ConfigurationService& s) {
                     // A fresh random id matches neither the fixture's employees nor the one added
                     // above. The exception passes through the call helper unchanged.
                     s.RemoveAcsEmployee(QUuid::createUuid().toString());
                     return 0;
                 }),
                 ServiceError);
}

} // namespace
