// Unattended imports of the real program, one case folder each under
// fixtures/e2e/import/<case>/:
//   input.csv | input.xlsx  the data file (copied as staff.<ext>)
//   settings.ini            [settings] / [ComboInd] lines (UTF-8); the runner adds FilePath,
//                           the connection string and, with service.txt, the service fields
//   setup.sql               optional statements run on the sample sandbox first (";" + line break)
//   service.txt             optional: start `acs-sandbox serve` for the run
//   log.txt                 lines expected in the log file in this order (others may lie
//                           between); "~" + text: no line holds that text; a trailing "*"
//                           matches by prefix
//   rows.txt                "> SELECT ..." followed by the expected rows, cells joined by "|"
//   datafile.txt            optional: "kept" or "deleted"
//   files/                  optional: copied next to the data file (photos and the like)
//   sized-files.txt         optional: "name size" lines, files of that many bytes made there
//   http.txt                optional: "path status [file | -> location]" lines served by a
//                           local HTTP server on 127.0.0.1 for the run
//   args.txt                optional: the switch to start with instead of "/-a"
//   settings-after.txt      optional: "Section.Key=value" lines the settings file holds
//                           after the run; "~Section.Key": that key is absent or empty
//   exit.txt                optional: the exit code when it is not 0
// In input.csv and settings.ini "{DIR}" stands for the run's folder (with "/" after it) and
// "{HTTP}" for the local HTTP server's "http://127.0.0.1:port".
#include "database/Sandbox.h"
#include "e2e/SandboxService.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "support/EndToEnd.h"
#include "support/LocalHttpServer.h"
#include "support/OutcomeDump.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each subfolder here is one test case.
const QString kCases = QStringLiteral(KX_FIXTURES_DIR "/e2e/import");

// A file that cannot be opened gives an empty string, so optional case files need no check of
// their own. Line breaks are reduced to "\n" because the callers split on it and search for
// "[settings]\n", which would fail on a file with "\r\n".
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString t = QString::fromUtf8(f.readAll());
    t.replace(u"\r\n"_s, u"\n"_s);
    return t;
}

// Runs fixture SQL on the sandbox file through its own connection.
class SandboxFile {
public:
    // Keeps only the connection's name, which is unique to this object. A QSqlDatabase member
    // would still hold the connection while the destructor removes it.
    explicit SandboxFile(const QString& file) : m_name(u"e2e-"_s + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        db.open();
    }
    // The temporary database object is gone at the end of the first statement, so nothing refers
    // to the connection when it is removed.
    ~SandboxFile() {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // An empty result means success, so a test can compare with QString() and see the database's
    // own message on failure.
    QString exec(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        return q.exec(sql) ? QString() : q.lastError().text();
    }
    // Each row becomes one string with its cells joined by "|", the form used in rows.txt, and a
    // NULL cell becomes empty text. The error is written only when the statement fails, so a
    // caller that passes null must give SQL that runs.
    QStringList rows(const QString& sql, QString* error) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        QStringList out;
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return out;
        }
        while (q.next()) {
            QStringList cells;
            // The column count comes from the result itself, so one function serves any SELECT.
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }

private:
    QString m_name;
};

struct ExpectedQuery {
    QString sql;
    QStringList rows;
};

// A line starting with "> " opens a query and the lines after it are its rows: "> SELECT a, b",
// "1|x", "2|y" gives one query with two rows. Empty lines are skipped, so a query with no rows
// under it expects an empty result. Lines before the first query are ignored.
QList<ExpectedQuery> expectedRows(const QString& text) {
    QList<ExpectedQuery> out;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(u"> "_s))
            out.append({line.mid(2), {}});
        else if (!line.isEmpty() && !out.isEmpty())
            out.last().rows.append(line);
    }
    return out;
}

// "Анализ БД *" accepts any line that begins with "Анализ БД ", while text without the asterisk
// has to match in full.
bool lineMatches(const QString& expected, const QString& actual) {
    if (expected.endsWith(u'*'))
        return actual.startsWith(expected.chopped(1));
    return actual == expected;
}

// Every expected line in order; the first that is missing, or a forbidden one found.
QString checkLog(const QStringList& log, const QStringList& expected) {
    // Position of the next log line to look at. It is shared by all ordered expectations and never
    // goes back.
    int at = 0;
    for (const QString& e : expected) {
        if (e.isEmpty())
            continue;
        // A forbidden text is looked for in the whole log, wherever the "~" line stands, and does
        // not move the position.
        if (e.startsWith(u'~')) {
            const QString text = e.mid(1);
            for (const QString& l : log)
                if (l.contains(text))
                    return u"unexpected line: "_s + l;
            continue;
        }
        while (at < log.size() && !lineMatches(e, log[at]))
            ++at;
        if (at == log.size())
            return u"missing (in order): "_s + e;
        // Steps past the matched line so that it cannot serve twice: the same text expected two
        // times needs two lines in the log.
        ++at;
    }
    return {};
}

// The routes of http.txt; bodies are files of the case folder.
QMap<QByteArray, LocalHttpServer::Reply> httpRoutes(const QDir& dir) {
    QMap<QByteArray, LocalHttpServer::Reply> routes;
    for (const QString& line : readText(dir.filePath(u"http.txt"_s)).split(u'\n')) {
        // The number of words decides the kind of reply. "/a 404" has an empty body, "/a 200
        // photo.jpg" sends that file of the case folder, and "/a 302 -> /b" redirects to /b.
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        LocalHttpServer::Reply r;
        r.status = parts[1].toInt();
        if (parts.size() == 4 && parts[2] == u"->"_s) {
            r.headers.append({"Location", parts[3].toUtf8()});
        } else if (parts.size() == 3) {
            QFile f(dir.filePath(parts[2]));
            if (f.open(QIODevice::ReadOnly))
                r.body = f.readAll();
        }
        // A later line for the same path replaces the earlier one.
        routes.insert(parts[0].toUtf8(), r);
    }
    return routes;
}

// Keeps the subfolders below the source. If the source folder does not exist the loop has nothing
// to visit, which is what makes files/ optional.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        // QFile::copy does not create folders, so the target's folder has to be there first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

class ImportCase : public ::testing::TestWithParam<QString> {};

TEST_P(ImportCase, RunsUnattended) {
    const QDir dir(kCases + u'/' + GetParam());
    EndToEnd e;
    if (qEnvironmentVariableIsSet("KX_E2E_KEEP"))
        std::fprintf(stderr, "case folder: %s\n", qPrintable(e.folder()));
    std::unique_ptr<LocalHttpServer> http;
    if (QFile::exists(dir.filePath(u"http.txt"_s)))
        http = std::make_unique<LocalHttpServer>(httpRoutes(dir));
    const auto expand = [&](QString text) {
        text.replace(u"{DIR}"_s, e.folder() + u'/');
        if (http)
            text.replace(u"{HTTP}"_s, QString::fromLatin1(http->url({})));
        return text;
    };
    QString input = u"input.csv"_s;
    for (const QString& name : {u"input.xlsx"_s, u"input.xls"_s})
        if (QFile::exists(dir.filePath(name)))
            input = name;
    const QString data = e.path(u"staff."_s + input.section(u'.', 1));
    if (input == u"input.csv"_s) {
        QFile f(dir.filePath(input));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        e.writeFile(u"staff.csv"_s, expand(QString::fromUtf8(f.readAll())).toUtf8());
    } else {
        ASSERT_TRUE(QFile::copy(dir.filePath(input), data));
    }
    copyTree(dir.filePath(u"files"_s), e.folder());
    for (const QString& line : readText(dir.filePath(u"sized-files.txt"_s)).split(u'\n')) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() == 2) {
            QByteArray bytes(parts[1].toInt(), 'x');
            bytes[0] = char(0xFF);
            bytes[1] = char(0xD8);
            QDir().mkpath(QFileInfo(e.path(parts[0])).path());
            e.writeFile(parts[0], bytes);
        }
    }

    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    if (const QString setup = readText(dir.filePath(u"setup.sql"_s)); !setup.isEmpty()) {
        SandboxFile sandbox(db);
        for (const QString& statement : setup.split(u";\n"_s, Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty()) {
                ASSERT_EQ(sandbox.exec(statement), QString()) << statement.toStdString();
            }
        }
    }

    const QSet<QString> before = OutcomeDump::valuesBefore(db);
    std::unique_ptr<SandboxService> service;
    QString ini = expand(readText(dir.filePath(u"settings.ini"_s)));
    ini.replace(u"[settings]\n"_s, u"[settings]\nFilePath="_s + data + u'\n');
    if (QFile::exists(dir.filePath(u"service.txt"_s))) {
        service = std::make_unique<SandboxService>(e.folder(), db);
        ASSERT_NE(service->port(), 0) << service->output().constData();
        ini.replace(u"[settings]\n"_s, u"[settings]\nServerURL=127.0.0.1:"_s +
                                           QString::number(service->port()) + u"\nLogin="_s +
                                           SandboxService::kLogin + u"\nPass="_s +
                                           Secrets::protect(SandboxService::password()) + u'\n');
        ini += u"\n[Service]\nCaFile="_s + service->caFile() + u'\n';
    }
    e.writeSettings(ini);
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));

    QString mode = readText(dir.filePath(u"args.txt"_s)).trimmed();
    if (mode.isEmpty())
        mode = u"/-a"_s;
    const EndToEnd::Result r = e.run({mode}, 60000);
    ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
    // exit.txt: the exit code when it is not 0.
    const QString exit = readText(dir.filePath(u"exit.txt"_s)).trimmed();
    EXPECT_EQ(r.exitCode, exit.isEmpty() ? 0 : exit.toInt()) << r.stdErr.toStdString();

    const QStringList log = e.logLines();
    // KX_E2E_DUMP=FOLDER: the tables and the log of the case, for a differential run.
    if (const QString dump = qEnvironmentVariable("KX_E2E_DUMP"); !dump.isEmpty()) {
        QDir().mkpath(dump);
        QFile out(dump + u'/' + GetParam() + u".txt"_s);
        if (out.open(QIODevice::WriteOnly))
            out.write((OutcomeDump::tables(db, before) + u"== log\n"_s +
                       OutcomeDump::log(log, e.folder()))
                          .toUtf8());
    }
    const QString logProblem = checkLog(log, readText(dir.filePath(u"log.txt"_s)).split(u'\n'));
    EXPECT_TRUE(logProblem.isEmpty()) << logProblem.toStdString() << "\n--- log:\n"
                                      << log.join(u'\n').toStdString();

    SandboxFile sandbox(db);
    for (const ExpectedQuery& q : expectedRows(readText(dir.filePath(u"rows.txt"_s)))) {
        QString error;
        const QStringList rows = sandbox.rows(q.sql, &error);
        EXPECT_EQ(error, QString()) << q.sql.toStdString();
        EXPECT_EQ(rows.join(u'\n').toStdString(), q.rows.join(u'\n').toStdString())
            << q.sql.toStdString();
    }
    const IniFile after = IniFile::load(e.path(u"DoziVuvaviRevav.ini"_s));
    for (QString line : expand(readText(dir.filePath(u"settings-after.txt"_s))).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const bool absent = line.startsWith(u'~');
        if (absent)
            line.remove(0, 1);
        const qsizetype dot = line.indexOf(u'.'), eq = line.indexOf(u'=');
        const QString section = line.left(dot);
        const QString key = line.mid(dot + 1, eq < 0 ? -1 : eq - dot - 1);
        const QString value = after.readString(section, key, {});
        if (absent) {
            EXPECT_EQ(value, QString()) << line.toStdString();
        } else {
            EXPECT_EQ(value, line.mid(eq + 1)) << line.toStdString();
        }
    }
    const QString file = readText(dir.filePath(u"datafile.txt"_s)).trimmed();
    if (file == u"kept"_s) {
        EXPECT_TRUE(QFile::exists(data));
    } else if (file == u"deleted"_s) {
        EXPECT_FALSE(QFile::exists(data));
    }
}

// A new folder becomes a test without a change here. Sorting by name keeps the order the same on
// every file system.
QStringList caseNames() {
    return QDir(kCases).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

INSTANTIATE_TEST_SUITE_P(Folders, ImportCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name. Two folders that differ only in "-" against "_" would end up
                             // with the same name.
                             QString name = info.param;
                             name.replace(u'-', u'_');
                             return name.toStdString();
                         });

} // namespace

// LastUpdate is written in the system's short date and long time; where the year has two
// digits (en_US, de_DE, be_BY) it must still read back, or every run imports again.
TEST(UnattendedImport, SecondRunWithTheFileUnchangedOnlySaysSo) {
    for (const QString& locale : {u"en_US.UTF-8"_s, u"be_BY.UTF-8"_s}) {
        SCOPED_TRACE(locale.toStdString());
        EndToEnd e;
        // Set for the started program and not for this process, since it is the program that
        // formats and reads LastUpdate.
        e.setEnvironment(u"LC_ALL"_s, locale);
        e.writeFile(u"staff.csv"_s,
                    "\xEF\xBB\xBF\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2;1\r\n");
        const QString db = e.path(u"acs.db"_s);
        ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
        e.writeSettings(u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) +
                        u"\n[ComboInd]\n0=1\n1=9\n"_s);
        ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));
        ASSERT_TRUE(e.run({u"/-a"_s}).finished);
        ASSERT_TRUE(e.logLines().contains(u"Перенесенно новых записей: 1"_s))
            << e.logLines().join(u'\n').toStdString();
        // The second run can recognise the file only by this value, so there is no point in going
        // on without it.
        ASSERT_TRUE(QString::fromUtf8(e.settingsBytes()).contains(u"LastUpdate="_s));

        ASSERT_TRUE(e.run({u"/-a"_s}).finished);
        // Both runs write to the same day's log, so the counts cover the two together. count
        // compares whole lines, so the longer "не изменялся" message is not counted as the plain
        // start message.
        const QStringList log = e.logLines();
        EXPECT_EQ(log.count(u"Режим автоматического запуска. Файл с данными не изменялся"_s), 1)
            << log.join(u'\n').toStdString();
        EXPECT_EQ(log.count(u"Режим автоматического запуска"_s), 1) << "imported once";
        // A second import would be expected to show up here as another employee or above as a
        // second start line.
        EXPECT_EQ(SandboxFile(db).rows(u"SELECT count(*) FROM EMPLOYEE"_s, nullptr),
                  QStringList{u"1"_s});
    }
}

// "-- Создать новую --" in a nightly run: the group made by the first run is stored and
// used by the next ones, so the tree is built once.
TEST(UnattendedImport, CreatedRootGroupIsUsedByLaterRuns) {
    EndToEnd e;
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    // Written once, before the loop, because the later runs depend on the ParentGr that the first
    // one stores. The value 1 asks for a new root group.
    e.writeSettings(u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) +
                    u"\nParentGr=1\nLogin=op\n[ComboInd]\n0=1\n1=7\n"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));
    QString storedId;
    for (int run = 0; run < 3; ++run) {
        // A changed file every night: one more employee.
        QByteArray csv = "\xEF\xBB\xBF";
        // The file grows by a line each time: run 0 has Run0, run 2 has Run0, Run1 and Run2. The
        // "&" separates group levels, so "Цех&Смена 1" means the group "Смена 1" inside "Цех".
        for (int i = 0; i <= run; ++i)
            csv += "Run" + QByteArray::number(i) + ";Цех&Смена " + QByteArray::number(i) + "\r\n";
        e.writeFile(u"staff.csv"_s, csv);
        IniFile ini = IniFile::load(e.path(u"DoziVuvaviRevav.ini"_s));
        ini.write(u"settings"_s, u"LastUpdate"_s, QString()); // the file counts as changed
        ASSERT_TRUE(ini.save(e.path(u"DoziVuvaviRevav.ini"_s)));

        const EndToEnd::Result r = e.run({u"/-a"_s});
        ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
        const IniFile after = IniFile::load(e.path(u"DoziVuvaviRevav.ini"_s));
        const QString id = after.readString(u"settings"_s, u"ParentGr"_s, {});
        // Were the 1 still there, the next run would be asked to create a root group again.
        EXPECT_NE(id, u"1"_s) << "run " << run;
        if (run == 0)
            storedId = id;
        EXPECT_EQ(id, storedId) << "run " << run;
        // Storing the group must not disturb the other settings.
        EXPECT_EQ(after.readString(u"settings"_s, u"Login"_s, {}), u"op"_s);
    }
    SandboxFile f(db);
    // After three runs there is one root and one "Цех", but three "Смена" groups, one for each
    // line of the last file. A new root in each run would have repeated the tree below it.
    EXPECT_EQ(f.rows(u"SELECT count(*) FROM EmployeeGroup WHERE ParentID IS NULL AND Name LIKE "
                     u"'Импорт %'"_s,
                     nullptr),
              QStringList{u"1"_s});
    EXPECT_EQ(f.rows(u"SELECT count(*) FROM EmployeeGroup WHERE Name = 'Цех'"_s, nullptr),
              QStringList{u"1"_s});
    EXPECT_EQ(f.rows(u"SELECT count(*) FROM EmployeeGroup WHERE Name LIKE 'Смена %'"_s, nullptr),
              QStringList{u"3"_s});
}

// Headers written with kxsettings for a mapping prepared by hand: the nightly run follows
// them when the export's columns move.
TEST(UnattendedImport, HeadersSetWithKxsettingsAreFollowed) {
    // The prepared mapping has field 4, the full name, in column 0 and field 9, the number, in
    // column 1. The file has them the other way round, so the import is right only if the headers
    // are followed.
    EndToEnd e;
    e.writeFile(u"staff.csv"_s, u"\uFEFFТаб. №;ФИО\r\n101;Иванов Иван\r\n"_s.toUtf8());
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    e.writeSettings(u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) + u"\nHeadrLine=1\n"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));
    // The tool edits the settings file in the run's folder, so it has to finish before the program
    // starts.
    QProcess tool;
    tool.start(EndToEnd::builtExecutable(u"kxsettings"_s),
               {e.folder(), u"--set"_s, u"ComboInd.0=4"_s, u"--set"_s, u"ComboInd.1=9"_s,
                u"--set"_s, u"ComboHeaders.0=ФИО"_s, u"--set"_s, u"ComboHeaders.1=Таб. №"_s});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    ASSERT_TRUE(e.run({u"/-a"_s}).finished);
    const QStringList log = e.logLines();
    // Columns are counted from one in the log: "ФИО" moved from index 0 to index 1, which is
    // reported as column 2.
    EXPECT_TRUE(log.contains(u"Поле «ФИО» перенесено в колонку 2 по заголовку «ФИО»"_s))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(
        log.contains(u"Поле «Табельный номер» перенесено в колонку 1 по заголовку «Таб. №»"_s));
    // The single name column is divided into last and first name. Read by the old positions, "101"
    // would have been taken for the name.
    EXPECT_EQ(
        SandboxFile(db).rows(u"SELECT LastName, FirstName, TableNumber FROM EMPLOYEE"_s, nullptr),
        QStringList{u"Иванов|Иван|101"_s});
}

// A nightly base-station run of the same file: the row's comment is appended once, an
// unchanged employee is not saved again, and a phone that cannot be read creates nobody.
TEST(UnattendedImport, BaseStationRunsOfOneFileChangeNothingTheSecondTime) {
    EndToEnd e;
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    {
        // Both employees already have a phone, stored in parts: +7, 916 and 2000011 together make
        // the +79162000011 of the file. Старов has a comment and Тихов has none, so the run covers
        // appending as well as filling. The block closes this connection before the service
        // starts.
        SandboxFile sandbox(db);
        for (const QString& sql : {
                 u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, EmployeeGroupID, PinCode, "
                 "Comment) VALUES ('90000000-0000-0000-0000-000000000701', 'Старов', 'Степан', "
                 "'10000000-0000-0000-0000-000000000002', '123456', 'Принят в 2020')"_s,
                 u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, EmployeeGroupID, PinCode) "
                 "VALUES ('90000000-0000-0000-0000-000000000702', 'Тихов', 'Тимур', "
                 "'10000000-0000-0000-0000-000000000002', '223456')"_s,
                 u"INSERT INTO PhoneNumbers VALUES ('33000000-0000-0000-0000-000000000701', "
                 "'90000000-0000-0000-0000-000000000701', 0, 'Телефон', '+7', '1', '2000011', "
                 "'916')"_s,
                 u"INSERT INTO PhoneNumbers VALUES ('33000000-0000-0000-0000-000000000702', "
                 "'90000000-0000-0000-0000-000000000702', 0, 'Телефон', '+7', '1', '2000012', "
                 "'916')"_s,
             }) {
            ASSERT_EQ(sandbox.exec(sql), QString()) << sql.toStdString();
        }
    }
    // The first two lines match stored phones, the third is a new person and the fourth has a
    // number of eight digits that cannot be read. " Гость " carries spaces that must not reach the
    // database.
    e.writeFile(u"staff.csv"_s, u"\uFEFFТелефон;Фамилия;Имя;Комментарий;Группа\r\n"
                                "+79162000011;Старов;Степан;Пропуск до марта;Филиал\r\n"
                                "+79162000012;Тихов;Тимур; Гость ;Филиал\r\n"
                                "+79162000013;Новов;Никита;Приходящий;Филиал\r\n"
                                "12345678;Восьмов;Виктор;Без номера;Филиал\r\n"_s.toUtf8());
    // One service answers all three runs, so they work on the same data.
    SandboxService service(e.folder(), db);
    ASSERT_NE(service.port(), 0) << service.output().constData();
    // Column 0 is the phone, field 20, by which employees are matched. Fields 1 and 2 are the
    // names, 8 is the comment and 7 the group.
    e.writeSettings(u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) +
                    u"\nServerURL=127.0.0.1:"_s + QString::number(service.port()) + u"\nLogin="_s +
                    SandboxService::kLogin + u"\nPass="_s +
                    Secrets::protect(SandboxService::password()) +
                    u"\nHeadrLine=1\n[ComboInd]\n0=20\n1=1\n2=2\n3=8\n4=7\n[Service]\nCaFile="_s +
                    service.caFile() + u'\n');
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));

    // Expected counts for each run. The first creates Новов and updates Старов and Тихов. After
    // that the stored data agrees with the file, so both counts are 0.
    const struct {
        QString created, synchronised;
    } runs[] = {{u"1"_s, u"2"_s}, {u"0"_s, u"0"_s}, {u"0"_s, u"0"_s}};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        IniFile ini = IniFile::load(e.path(u"DoziVuvaviRevav.ini"_s));
        ini.write(u"settings"_s, u"LastUpdate"_s, QString()); // the file counts as changed
        ASSERT_TRUE(ini.save(e.path(u"DoziVuvaviRevav.ini"_s)));
        // Number of lines before this run. Cutting them off keeps a count from an earlier run from
        // passing as this one's.
        const qsizetype earlier = e.logLines().size(); // the day's log file grows
        const EndToEnd::Result r = e.run({u"/-alvk"_s}, 60000);
        ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
        const QStringList log = e.logLines().mid(earlier);
        EXPECT_TRUE(log.contains(u"Перенесенно новых записей: "_s + runs[run].created))
            << log.join(u'\n').toStdString();
        EXPECT_TRUE(
            log.contains(u"Синхронизированно существующих записей: "_s + runs[run].synchronised))
            << log.join(u'\n').toStdString();
        // Reported once in each run, since nobody is created for the number and the line is met
        // again every time.
        EXPECT_EQ(
            log.count(u"Телефон \"12345678\" не распознан, сотрудник не создан: Восьмов Виктор"_s),
            1)
            << log.join(u'\n').toStdString();
    }
    SandboxFile f(db);
    // The comment of Старов has the new text once, on a line after the old one, although the file
    // was read three times. Восьмов is not in the list.
    EXPECT_EQ(f.rows(u"SELECT LastName, coalesce(Comment, '') FROM EMPLOYEE ORDER BY LastName"_s,
                     nullptr),
              (QStringList{u"Новов|Приходящий"_s, u"Старов|Принят в 2020\nПропуск до марта"_s,
                           u"Тихов|Гость"_s}));
}
