// Every unattended run ends by itself, with its log, whatever keeps it from starting or
// going on: the real program per switch and per fault, under a hard time limit. A run that
// does not end in time fails its case (a scheduler would meet it as "another instance").
#include "database/Sandbox.h"
#include "e2e/SandboxService.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "support/EndToEnd.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// None leaves the connection string out of the settings. The other values store one: Missing names
// a file that was deleted again, NotADatabase a file of 4096 'x' bytes, Ready a filled sandbox,
// and Locked the same sandbox with its write lock held by the test.
enum class Db { None, Missing, NotADatabase, Ready, Locked };
// Missing still puts a path into FilePath, but no file is written there. NoRows has the header
// line and nothing below it.
enum class Data { Rows, Missing, Unreadable, NoRows };
// None stores no server settings at all. Refused and Stalled both store a port without a working
// service but fail differently: the first connection is turned down at once, the second is left
// waiting until a time-out ends it.
enum class Service { None, Refused, Stalled, Up };

struct EndCase {
    const char* name;
    const char* switchArg;
    Db db;
    Data data;
    Service service;
    QString line;            // expected in the log file ("*" stands for any text)
    bool lastUpdate = false; // LastUpdate is stored by the run
    int exitCode = 1;        // 0 done, 1 a critical error
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase;
// without it a failure would print the struct as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// One open connection of the test's own on the sandbox file: fixture statements, and the
// write lock that "another writer" holds for the whole run.
class Holder {
public:
    // Connection names are global to the process, hence the UUID: two holders can never replace
    // each other's connection.
    explicit Holder(const QString& file) : m_name(u"holder-"_s + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        db.open();
    }
    ~Holder() {
        // Gives up the write lock of a locked case. In a Ready case no transaction is open, the
        // statement fails and its error is dropped.
        exec(u"ROLLBACK"_s);
        QSqlDatabase::database(m_name).close();
        // Qt wants no database or query object of this connection alive here: the temporary above
        // dies with its statement, and exec() keeps its query local.
        QSqlDatabase::removeDatabase(m_name);
    }
    // Returns an empty string on success and the driver's error text otherwise, so a caller that
    // cares compares the result with QString().
    QString exec(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        return q.exec(sql) ? QString() : q.lastError().text();
    }

private:
    QString m_name;
};

// Three employees without passages, one with a passage time that is not a date (the
// analysis fails on it when the case asks for it).
void fill(Holder& h, bool badPassage) {
    // The table numbers 1 and 2 differ from the 11, 12 and 13 of the data file.
    h.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, EmployeeGroupID, TableNumber) "
           "VALUES ('90000000-0000-0000-0000-000000000001', 'Первый', 'Ян', "
           "'10000000-0000-0000-0000-000000000011', '1'), "
           "('90000000-0000-0000-0000-000000000002', 'Второй', 'Ян', "
           "'10000000-0000-0000-0000-000000000011', '2')"_s);
    if (badPassage)
        h.exec(u"INSERT INTO log (DateTime, EmployeeID) VALUES ('вчера', "
               "'90000000-0000-0000-0000-000000000001')"_s);
}

// "*" in `expected` stands for any text.
bool matches(const QString& expected, const QString& line) {
    // Only the first star is a wildcard; a later one would be compared literally.
    const qsizetype star = expected.indexOf(u'*');
    if (star < 0)
        return line == expected;
    // The length test keeps the two halves from sharing characters: "ab*ba" needs at least 4, so
    // "aba" is refused although it starts with "ab" and ends with "ba".
    return line.size() >= expected.size() - 1 && line.startsWith(expected.left(star)) &&
           line.endsWith(expected.mid(star + 1));
}

class UnattendedEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(UnattendedEnds, TheRunEndsWithItsLog) {
    const EndCase& c = GetParam();
    EndToEnd e;
    const QString db = e.path(u"acs.db"_s);
    const QString dataFile = e.path(c.data == Data::Unreadable ? u"staff.xlsx"_s : u"staff.csv"_s);
    switch (c.data) {
    case Data::Rows:
        e.writeFile(u"staff.csv"_s, "Фамилия;Таб\r\nИванов;11\r\nПетров;12\r\nСидоров;13\r\n");
        break;
    case Data::NoRows:
        e.writeFile(u"staff.csv"_s, "Фамилия;Таб\r\n");
        break;
    case Data::Unreadable:
        e.writeFile(u"staff.xlsx"_s, "PK\x03\x04 not a workbook");
        break;
    case Data::Missing:
        break;
    }

    QString settings = u"[settings]\nFilePath="_s + dataFile +
                       u"\nHeadrLine=1\nDateFind=0\nLastFind=0\nPeriodFind=1\nPeriod=30\n"_s;
    if (c.db != Db::None) {
        if (c.db == Db::NotADatabase) {
            e.writeFile(u"acs.db"_s, QByteArray(4096, 'x'));
        } else {
            ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
            if (c.db == Db::Missing)
                QFile::remove(db);
        }
        // A short busy time-out keeps the locked case fast; the rule is the same at 30 s.
        settings +=
            u"ConectionStringKX="_s +
            Secrets::protect(u"Provider=SQLite;Data Source="_s + db + u";Busy Timeout=1"_s) + u'\n';
    }
    std::unique_ptr<Holder> holder;
    if (c.db == Db::Ready || c.db == Db::Locked) {
        holder = std::make_unique<Holder>(db);
        fill(*holder, QString::fromLatin1(c.name).contains(u"AnalysisFails"_s));
        if (c.db == Db::Locked) {
            ASSERT_EQ(holder->exec(u"BEGIN IMMEDIATE"_s), QString());
        }
    }

    std::unique_ptr<SandboxService> service;
    QTcpServer stalled; // listens, never accepts: the handshake waits for an answer
    quint16 port = 0;
    if (c.service == Service::Up) {
        service = std::make_unique<SandboxService>(e.folder(), db);
        port = service->port();
        ASSERT_NE(port, 0) << service->output().constData();
    } else if (c.service == Service::Stalled) {
        ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost));
        stalled.pauseAccepting();
        port = stalled.serverPort();
    } else if (c.service == Service::Refused) {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
        probe.close(); // nothing listens there now
    }
    if (c.service != Service::None) {
        settings += u"ServerURL=127.0.0.1:"_s + QString::number(port) + u"\nLogin="_s +
                    SandboxService::kLogin + u"\nPass="_s +
                    Secrets::protect(SandboxService::password()) +
                    u"\n[Service]\nConnectTimeout=1000\nReceiveTimeout=1000\n"_s;
        if (service)
            settings += u"CaFile="_s + service->caFile() + u'\n';
    }
    settings += u"[ComboInd]\n0=1\n1=11\n"_s;
    e.writeSettings(settings);

    const EndToEnd::Result r = e.run({QString::fromLatin1(c.switchArg)}, 30000);
    holder.reset();
    std::printf("[ case ] %-32s %s %6lld ms\n", c.name, r.finished ? "ended" : "HUNG ",
                static_cast<long long>(r.elapsedMs));
    ASSERT_TRUE(r.finished) << "the run did not end: " << r.stdErr.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stdErr.toStdString();
    const QStringList log = e.logLines();
    ASSERT_FALSE(log.isEmpty()) << "no log file";
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(),
                            [&c](const QString& l) { return matches(c.line, l); }))
        << "missing: " << c.line.toStdString() << "\n"
        << log.join(u'\n').toStdString();
    EXPECT_EQ(e.settingsBytes().contains("LastUpdate="), c.lastUpdate);
}

// Log lines are compared whole and character for character, so a change of wording in the program
// has to be repeated in these texts.
const QString kNoDb = QStringLiteral("БД не подключена");
const QString kNoFile = QStringLiteral("Режим автоматического запуска. Не найден файл с данными");
const QString kNoService = QStringLiteral("Проверьте подключение к серверу KX");
// The star takes the folder in front of the file name, which depends on where the case runs.
const QString kNoRows = QStringLiteral("Файл с данными *staff.csv не содержит записей");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, UnattendedEnds,
    ::testing::Values(
        EndCase{"ImportNoConnectionString", "/-a", Db::None, Data::Rows, Service::None, kNoDb},
        EndCase{"ImportDatabaseMissing", "/-a", Db::Missing, Data::Rows, Service::None, kNoDb},
        EndCase{"ImportNotADatabase", "/-a", Db::NotADatabase, Data::Rows, Service::None,
                u"Ощибка подключения к БД"_s},
        EndCase{"ImportNoDataFile", "/-a", Db::Ready, Data::Missing, Service::None, kNoFile},
        EndCase{"ImportUnreadableFile", "/-a", Db::Ready, Data::Unreadable, Service::None,
                u"Ошибка загрузки файла с данными: *"_s},
        EndCase{"ImportFileWithoutRows", "/-a", Db::Ready, Data::NoRows, Service::None,
                kNoRows},
        EndCase{"ImportDatabaseLocked", "/-a", Db::Locked, Data::Rows, Service::None,
                u"База данных занята другим процессом, перенос прерван перед строкой 3"_s},
        EndCase{"ImportClean", "/-a", Db::Ready, Data::Rows, Service::None,
                u"Перенесенно новых записей: 3"_s, true, 0},
        EndCase{"BaseStationNoService", "/-alvk", Db::Ready, Data::Rows, Service::None,
                kNoService},
        EndCase{"BaseStationServiceRefuses", "/-alvk", Db::Ready, Data::Rows, Service::Refused,
                kNoService},
        EndCase{"BaseStationServiceStalls", "/-alvk", Db::Ready, Data::Rows, Service::Stalled,
                kNoService},
        EndCase{"BaseStationDatabaseMissing", "/-alvk", Db::Missing, Data::Rows, Service::Refused,
                kNoDb},
        EndCase{"BaseStationFileWithoutRows", "/-alvk", Db::Ready, Data::NoRows, Service::Up,
                kNoRows},
        EndCase{"CheckLogNoConnectionString", "/-checklog", Db::None, Data::Rows, Service::None,
                kNoDb},
        EndCase{"CheckLogDatabaseMissing", "/-checklog", Db::Missing, Data::Rows, Service::None,
                kNoDb},
        EndCase{"CheckLogNoDataFile", "/-checklog", Db::Ready, Data::Missing, Service::None,
                kNoFile},
        EndCase{"CheckLogAnalysisFails", "/-checklog", Db::Ready, Data::Rows, Service::None,
                u"'вчера' не является правильной датой и временем"_s},
        EndCase{"CheckLogPassServiceRefuses", "/-checklog", Db::Ready, Data::Rows,
                Service::Refused, u"*Couldn't connect to server"_s},
        EndCase{"CheckLogDatabaseLocked", "/-checklog", Db::Locked, Data::Rows, Service::None,
                u"Анализ завершен"_s}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
