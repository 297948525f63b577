// The acs-sandbox tool end to end: init with a TLS folder, serve as a separate process on
// 127.0.0.1, and the check command and the candidate passes against it.
#include "commands/CandidateCommands.h"
#include "commands/ServiceCommands.h"
#include "service/ServiceConnection.h"
#include "shell/IniFile.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/CandidateList.h"
#include "workspace/Workspace.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTool = QStringLiteral(KX_BIN_DIR) + u"/acs-sandbox"_s;
// Distinctive, so that finding it in the request log or in the tool's output can only mean that
// the password was written there.
const QString kPassword = u"Serve-Pw-5521"_s;
// Only this variable name goes on the tool's command line; the password itself is passed through
// the environment.
const char* const kPasswordVar = "KX_SANDBOX_TEST_PASSWORD";

// Returns the first column of the first row as text. A statement without rows, such as an INSERT,
// gives an empty string, and so does a failure to open or execute.
QString sql(const QString& file, const QString& statement) {
    // A new connection name for each call, because addDatabase replaces an existing connection of
    // the same name.
    const QString name = u"serve-test-"_s + QUuid::createUuid().toString();
    QString v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(statement) && q.next())
                v = q.value(0).toString();
        }
    }
    // The database handle and the query must be gone before the connection is removed, which is
    // why they live in the inner block above; Qt warns about a connection still in use otherwise.
    QSqlDatabase::removeDatabase(name);
    return v;
}

// `acs-sandbox serve` with the test password in its environment, on a free port.
class Served {
public:
    // Returns only when the server has printed its address or the wait has failed. In the second
    // case the port stays 0, which the test has to check before using it.
    Served(const TempFolder& folder, const QString& db) : m_record(folder.file(u"requests.log"_s)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPasswordVar), kPassword);
        // Must come before start, since a running process does not pick up a changed environment.
        m_process.setProcessEnvironment(env);
        // Port 0 lets the system choose a free port, so parallel runs do not collide; the real
        // number is known only from the tool's output.
        m_process.start(kTool, {u"serve"_s, db, u"--port"_s, u"0"_s, u"--tls-dir"_s,
                                folder.file(u"tls"_s), u"--login"_s, u"admin"_s,
                                u"--password-env"_s, QString::fromLatin1(kPasswordVar),
                                u"--record"_s, m_record, u"--settings"_s, folder.path()});
        static const QRegularExpression address(u"https://127\\.0\\.0\\.1:(\\d+)/"_s);
        // Each wait lasts up to 10 seconds and also ends early if the process exits. Output is
        // gathered across reads because the address can arrive in pieces.
        while (m_port == 0 && m_process.waitForReadyRead(10000)) {
            m_output += m_process.readAllStandardOutput();
            if (const auto m = address.match(QString::fromUtf8(m_output)); m.hasMatch())
                m_port = m.captured(1).toUShort();
        }
    }
    ~Served() { stop(); }
    // Can be called repeatedly: the test stops the server itself, and the destructor then finds it
    // not running.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // A polite request comes first, with five seconds to obey, then a forced kill. The last
        // wait collects the killed process and returns at once if it has already ended.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    // Reading drains the process buffers, and what is read here is not added to m_output, so a
    // later call returns only the start-up text and whatever has arrived since.
    QByteArray output() {
        return m_output + m_process.readAllStandardOutput() + m_process.readAllStandardError();
    }
    QByteArray recorded() const {
        QFile f(m_record);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString m_record;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

TEST(AcsSandboxServe, InitAndServeCarryTheCheckAndTheCandidatePasses) {
    TempFolder folder;
    const QString db = folder.file(u"acs.db"_s);
    // Has to run before serve, which needs both the database and the certificates made here.
    ASSERT_EQ(QProcess::execute(kTool, {u"init"_s, db, u"--sample"_s, u"--settings"_s,
                                        folder.path(), u"--tls-dir"_s, folder.file(u"tls"_s)}),
              0);
    for (const char* f : {"ca.pem", "server.pem", "server.key"})
        EXPECT_TRUE(folder.exists(u"tls/"_s + QLatin1String(f))) << f;
    // Both private keys are tested against this mask: a single group or other bit in common makes
    // the result non-zero and fails the check. Owner rights are left out.
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const char* key : {"server.key", "ca.key"})
        EXPECT_FALSE(QFile::permissions(folder.file(u"tls/"_s + QLatin1String(key))) & others)
            << key;

    // The program trusts the sandbox CA through the settings' "Service" section.
    QByteArray ini = folder.read(u"DoziVuvaviRevav.ini"_s);
    // Appended to the existing text so that other settings in the file are kept.
    ini += "\r\n[Service]\r\nCaFile=" + folder.file(u"tls/ca.pem"_s).toUtf8() + "\r\n";
    folder.write(u"DoziVuvaviRevav.ini"_s, ini);
    // The lock flags start as 0, 1, 0. The ids sort in the same order as the rows, so the joined
    // strings below can be read one employee per character.
    sql(db, u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, IsLocked) VALUES "
            "('90000000-0000-0000-0000-000000000001', 'Петров', 'Иван', 'Ильич', 0), "
            "('90000000-0000-0000-0000-000000000002', 'Сидорова', 'Анна', '', 1), "
            "('90000000-0000-0000-0000-000000000003', 'Козлов', 'Пётр', '', 0)"_s);

    Served served(folder, db);
    ASSERT_NE(served.port(), 0) << served.output().constData();

    ScriptedPorts ports;
    Workspace ws;
    ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
    const ServiceConfig config =
        ServiceConfig::load(IniFile::load(folder.file(u"DoziVuvaviRevav.ini"_s)));
    // The check command and the candidate passes take their configuration from different places,
    // so both are given the one with the CA file; without it they would not accept the server's
    // certificate.
    ws.service.config = config;
    ws.candidates.configSource = [config] { return config; };
    ws.options.ServerURL = u"127.0.0.1:%1"_s.arg(served.port());
    ws.options.Login = u"admin"_s;
    ws.options.Pass = kPassword;

    ServiceCommands::checkService(ws);
    EXPECT_EQ(ws.options.ServiceStatusText, u"Версия БД3.2.15"_s);

    CandidateList& list = ws.candidates;
    // The candidate ids are braced while the table holds plain ones, so the passes work only if
    // the two forms are matched along the way.
    list.AddCandidateRow({}, u"Петров"_s, u"Иван"_s, u"Ильич"_s, {}, {},
                         u"{90000000-0000-0000-0000-000000000001}"_s, CandidateList::kBlock);
    list.AddCandidateRow({}, u"Сидорова"_s, u"Анна"_s, {}, {}, {},
                         u"{90000000-0000-0000-0000-000000000002}"_s, CandidateList::kUnblock);
    list.selectAll();
    list.blockPass(CandidateCommands::passContext(ws));
    // The flags go from 010 to 100: the first employee is locked and the second unlocked in the
    // same pass, and the third, not yet in the list, is unchanged.
    EXPECT_EQ(
        sql(db,
            u"SELECT group_concat(IsLocked, '') FROM (SELECT IsLocked FROM EMPLOYEE ORDER BY _id)"_s),
        u"100"_s);
    EXPECT_EQ(list.statusText(), u"Версия БД3.2.15"_s);

    list.AddCandidateRow({}, u"Козлов"_s, u"Пётр"_s, {}, {}, {},
                         u"{90000000-0000-0000-0000-000000000003}"_s, {});
    list.selectAll();
    list.deletePass(CandidateCommands::passContext(ws));
    // Only the last character is set, so the first two employees survive the delete pass although
    // selectAll was called again.
    EXPECT_EQ(
        sql(db,
            u"SELECT group_concat(IsRemoved, '') FROM (SELECT IsRemoved FROM EMPLOYEE ORDER BY _id)"_s),
        u"001"_s);
    // The space at the end belongs to the expected text: this employee has no patronymic, and the
    // separator before it remains.
    EXPECT_TRUE(ws.log.contains(u"Удален Козлов Пётр "_s));

    const QByteArray recorded = served.recorded();
    EXPECT_TRUE(recorded.contains("LockAcsEmployee"));
    EXPECT_FALSE(recorded.contains(kPassword.toUtf8()));

    // Stopped before the output is searched, so that text written during shutdown is included.
    served.stop();
    EXPECT_FALSE(served.output().contains(kPassword.toUtf8()));
    // The server is gone but the connection was open until now, so this check covers the loss of a
    // server that had been working.
    ServiceCommands::checkService(ws);
    EXPECT_EQ(ws.options.ServiceStatusText, u"Ошибка подключения к серверу KX"_s);
    EXPECT_FALSE(ws.service.isOpen());
}

// The exit code separates two kinds of refusal: 2 for a command line that is itself incomplete or
// unknown, 1 for a complete one whose database, password or certificate is not usable.
TEST(AcsSandboxServe, RefusesIncompleteArguments) {
    TempFolder folder;
    const QString db = folder.file(u"acs.db"_s);
    // A real database, so that the later rows fail for the reason they name and not because the
    // file is missing.
    ASSERT_EQ(QProcess::execute(kTool, {u"init"_s, db}), 0);
    // This folder is never created. The password rows use it as well and must still report the
    // password, so that problem has to be noticed before the missing certificate.
    const QString tls = folder.file(u"no-tls"_s);
    struct Case {
        const char* name;
        QStringList args;
        int rc;
    };
    const Case cases[] = {
        {"no command", {}, 2},
        {"unknown command", {u"run"_s}, 2},
        {"init without file", {u"init"_s, u"--sample"_s}, 2},
        {"no password variable",
         {u"serve"_s, db, u"--port"_s, u"0"_s, u"--tls-dir"_s, tls, u"--login"_s, u"a"_s},
         2},
        {"no database",
         {u"serve"_s, folder.file(u"none.db"_s), u"--port"_s, u"0"_s, u"--tls-dir"_s, tls,
          u"--login"_s, u"a"_s, u"--password-env"_s, u"X"_s},
         1},
        {"empty password variable",
         {u"serve"_s, db, u"--port"_s, u"0"_s, u"--tls-dir"_s, tls, u"--login"_s, u"a"_s,
          u"--password-env"_s, u"KX_EMPTY_PW"_s},
         1},
        {"unset password variable",
         {u"serve"_s, db, u"--port"_s, u"0"_s, u"--tls-dir"_s, tls, u"--login"_s, u"a"_s,
          u"--password-env"_s, u"KX_UNSET_PW"_s},
         1},
        {"no certificate",
         {u"serve"_s, db, u"--port"_s, u"0"_s, u"--tls-dir"_s, tls, u"--login"_s, u"a"_s,
          u"--password-env"_s, u"KX_SET_PW"_s},
         1},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KX_EMPTY_PW"_s, QString());
    env.insert(u"KX_SET_PW"_s, u"pw"_s);
    // Removed explicitly, so that a value inherited from the caller's environment cannot turn this
    // row into a different case.
    env.remove(u"KX_UNSET_PW"_s);
    for (const Case& c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kTool, c.args);
        // Also catches a serve that starts instead of refusing, since it would still be running
        // after ten seconds.
        ASSERT_TRUE(p.waitForFinished(10000)) << c.name;
        EXPECT_EQ(p.exitCode(), c.rc) << c.name;
        const QByteArray name(c.name);
        // The extra check is chosen by the start of the row's name, so renaming those two rows
        // would drop it without notice.
        if (name.startsWith("empty") || name.startsWith("unset")) {
            EXPECT_TRUE(p.readAllStandardError().contains("unset or empty")) << c.name;
        }
    }
}

} // namespace
