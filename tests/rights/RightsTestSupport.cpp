/*
 * Builds the setting in which the rights commands run for real: a temporary program folder, a
 * sandbox database and a service thread working on that same database file. Tests put rows in with
 * SQL, list employees and tick levels in the workspace, run a command, then read the outcome from
 * the database and from the service's request record. SetUp has to finish before any helper is
 * used, and TearDown stops the service while the files it works on still exist.
 */
#include "RightsTestSupport.h"

#include "rights/RightsAdministration.h"
#include "shell/AppPaths.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

void RightsFixture::SetUp() {
    AppPaths::setExecutableDir(dir.path());
    ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
    // Every pass asks first; a test that answers no says so.
    ports.dialogs.confirmWhenEmpty = true;
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without a database or a server.
    ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
    recordFile = dir.file(u"requests.log"_s);

    SandboxServiceOptions o;
    o.databaseFile = sandbox.file();
    o.login = u"admin"_s;
    o.password = kPassword;
    o.recordFile = recordFile;
    auto service = std::make_shared<SandboxService>(o);
    // The handler holds its own shared pointer, which keeps the service alive for as long as the
    // server can call it.
    server = std::make_unique<ServerThread>(
        [service](const HttpRequest& r) { return service->handle(r); });
    const quint16 port = server->startServer();
    ASSERT_NE(port, 0);

    RightsAdministration::install(ws);
    ws.rights.configSource = [] {
        ServiceConfig c;
        c.caFile = TestPki::get().caFile;
        return c;
    };
    ws.options.ServerURL = u"127.0.0.1:%1"_s.arg(port);
    ws.options.Login = u"admin"_s;
    ws.options.Pass = kPassword;
}

void RightsFixture::TearDown() {
    server.reset();
    // The program directory is a global setting and must not go on pointing at a folder that is
    // about to disappear.
    AppPaths::setExecutableDir({});
}

void RightsFixture::employee(const QString& id, const QString& lastName, const QString& tabNumber,
                             bool inherited) {
    // The first arg() fills %1 to %4 together and the second fills the remaining %5. Values go
    // into the SQL as they are, so they must not contain a single quote.
    sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, TableNumber, "
                 "EmployeeGroupID, IsAccessLevelsInherited) VALUES ('%1', '%2', 'Имя', "
                 "'Отчество', '%3', '%4', %5)"_s.arg(id, lastName, tabNumber, kGroup)
                     .arg(inherited ? 1 : 0));
}

void RightsFixture::ownLevel(const QString& employee, const QString& level,
                             const QString& expires) {
    sandbox.exec(u"INSERT INTO EmployeeAcsAccessLevel VALUES (lower(hex(randomblob(16))), '%1', "
                 "'%2', %3)"_s.arg(employee, level,
                                   expires.isEmpty() ? u"NULL"_s : u"'"_s + expires + u"'"_s));
}

QString RightsFixture::levelsOf(const QString& id) {
    // Sorting inside the subquery fixes the order of the joined text. An employee without levels
    // gives an empty string.
    return sandbox.scalar(
        u"SELECT group_concat(l, ';') FROM (SELECT AcsAccessLevelId || '=' || "
        "coalesce(ExpirationDateTime, '-') AS l FROM EmployeeAcsAccessLevel WHERE EmployeeId = "
        "'%1' ORDER BY AcsAccessLevelId)"_s.arg(id));
}

void RightsFixture::entry(const QString& id, const QString& lastName) {
    RightsEntry e;
    e.lastName = lastName;
    e.firstName = u"Имя"_s;
    e.patronymic = u"Отчество"_s;
    e.id = braced(id);
    // The entries need a group above them, and it is added only once.
    if (ws.rights.groups().isEmpty())
        ws.rights.addGroup(RightsList::kGroupHeader);
    ws.rights.addListed(e.id);
    ws.rights.addEntry(e);
}

void RightsFixture::tick(const QStringList& levels) {
    RightsAdministration::loadAccessLevels(ws);
    for (qsizetype i = 0; i < ws.rights.levels().size(); ++i)
        for (const QString& id : levels)
            if (ws.rights.levels()[i].Sid == braced(id))
                ws.rights.setTicked(int(i), true);
}

QList<QByteArray> RightsFixture::requests() const {
    QFile f(recordFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> out = f.readAll().split('\n');
    // The record holds one envelope per line, and the line break at its end would otherwise count
    // as an empty request.
    out.removeAll(QByteArray());
    return out;
}

int RightsFixture::calls(const QByteArray& operation) const {
    int n = 0;
    // Matching the opening tag up to its ">" or blank keeps longer operation names and closing
    // tags out. A request counts once.
    for (const QByteArray& r : requests())
        if (r.contains("<" + operation + ">") || r.contains("<" + operation + " "))
            ++n;
    return n;
}
