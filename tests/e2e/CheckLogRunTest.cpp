// The unattended check-log run ("/-checklog") of the real program against a sandbox and
// the sandbox service: connect, load the stored file, the attendance analysis, the
// automatic pass, the log file, the end of the process.
#include "database/Sandbox.h"
#include "e2e/SandboxService.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "support/EndToEnd.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Statements on the sandbox file through a connection of the test's own.
QString sql(const QString& file, const QString& text, bool scalar = false) {
    // Qt keeps connections in one process-wide list by name, and adding a name twice replaces the
    // earlier connection. A fresh id gives each call its own.
    const QString name = u"checklog-"_s + QUuid::createUuid().toString();
    QString out;
    {
        // The database and query objects have to be destroyed before removeDatabase, or Qt reports
        // the connection as still in use. The inner block ends their life in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        // Success gives an empty string and a failure gives "error: " with the driver's text, so
        // callers can compare with QString(). With scalar set, the result is the first column of
        // the first row.
        if (!q.exec(text))
            out = u"error: "_s + q.lastError().text();
        else if (scalar && q.next())
            out = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Three employees of "Бухгалтерия": one passed yesterday, one 40 days ago, one never.
void fill(const QString& db) {
    // The group itself is not inserted here; the employees rely on the sandbox already having it.
    const QString group = u"'10000000-0000-0000-0000-000000000011'"_s;
    ASSERT_EQ(sql(db, u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, "
                      "EmployeeGroupID, TableNumber) VALUES "
                      "('90000000-0000-0000-0000-000000000001', 'Свежев', 'Иван', 'Ильич', %1, "
                      "'1'), "
                      "('90000000-0000-0000-0000-000000000002', 'Давнов', 'Пётр', '', %1, '2'), "
                      "('90000000-0000-0000-0000-000000000003', 'Никогдин', 'Лев', 'Ян', %1, "
                      "'3')"_s.arg(group)),
              QString());
    // Times are relative to now, so the ages stay at 1 and 40 days whenever the test runs. Against
    // Period=30 the first employee is recent and the second is not. The third gets no row at all,
    // which stands for never having passed.
    ASSERT_EQ(sql(db, u"INSERT INTO log (DateTime, EmployeeID) VALUES "
                      "(datetime('now', 'localtime', '-1 day'), "
                      "'90000000-0000-0000-0000-000000000001'), "
                      "(datetime('now', 'localtime', '-40 days'), "
                      "'90000000-0000-0000-0000-000000000002')"_s),
              QString());
}

struct CheckLogCase {
    const char* name;
    bool block;
    QString column;    // the flag the pass sets
    QStringList lines; // in this order in the log file
};

class CheckLogRun : public ::testing::TestWithParam<CheckLogCase> {};

// Puts employees into a fresh sandbox, starts the service on it, runs the program once and then
// compares the log file and the flags in the database. Employees 2 and 3 must be acted on,
// employee 1 must be left alone.
TEST_P(CheckLogRun, ActsOnEmployeesWithoutRecentPassagesAndCloses) {
    const CheckLogCase& c = GetParam();
    EndToEnd e;
    e.writeFile(u"staff.csv"_s, "Фамилия;Таб\r\n");
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    fill(db);
    SandboxService service(e.folder(), db);
    // Port 0 means that the service did not start, and its own output is then the useful message.
    ASSERT_NE(service.port(), 0) << service.output().constData();
    // Of the three search switches only PeriodFind is on, so employees are picked by 30 days
    // without a passage. BlockEmp decides whether they are locked or removed. The password is
    // written in its protected form.
    e.writeSettings(
        u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) + u"\nServerURL=127.0.0.1:"_s +
        QString::number(service.port()) + u"\nLogin="_s + SandboxService::kLogin + u"\nPass="_s +
        Secrets::protect(SandboxService::password()) +
        u"\nDateFind=0\nLastFind=0\nPeriodFind=1\nPeriod=30\nBlockEmp="_s +
        (c.block ? u"1"_s : u"0"_s) + u"\n[Service]\nCaFile="_s + service.caFile() + u'\n');
    // Comes second because it adds the connection to the settings written just before.
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));

    const EndToEnd::Result r = e.run({u"/-checklog"_s}, 60000);
    ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.stdErr.toStdString();

    const QStringList log = e.logLines();
    // The position only moves forward through the log. Other lines may lie between the expected
    // ones, but a line that appears too early is not found, and the search then runs off the end.
    qsizetype at = 0;
    for (const QString& expected : c.lines) {
        const bool prefix = expected.endsWith(u'*');
        while (at < log.size() &&
               !(prefix ? log[at].startsWith(expected.chopped(1)) : log[at] == expected))
            ++at;
        ASSERT_LT(at, log.size()) << "missing in order: " << expected.toStdString() << "\n"
                                  << log.join(u'\n').toStdString();
    }
    // He passed yesterday, so his name may not appear anywhere in the log, not even as a
    // candidate.
    EXPECT_FALSE(log.join(u'\n').contains(u"Свежев"_s));
    // The inner query sorts the numbers before group_concat joins them, so the expected text is
    // "2,3". The column differs between the two actions and is put into the statement as text,
    // because a column name cannot be a bound value.
    const QString flagged =
        sql(db,
            u"SELECT group_concat(TableNumber) FROM (SELECT TableNumber FROM EMPLOYEE WHERE "_s +
                c.column + u" = 1 ORDER BY TableNumber)"_s,
            true);
    EXPECT_EQ(flagged, u"2,3"_s);
}

// One row for each value of BlockEmp. The name is built from three parts, so "Давнов Пётр " keeps
// a space at its end for the empty second name. The employee who never passed is handled before
// the one with an old passage.
INSTANTIATE_TEST_SUITE_P(
    Actions, CheckLogRun,
    ::testing::Values(
        CheckLogCase{"Block",
                     true,
                     u"IsLocked"_s,
                     {u"Анализ БД *"_s, u"Загруженно из БД записей для анализа: 3 | *"_s,
                      u"Добавленно на удаление: 2 | *"_s, u"Анализ завершен"_s,
                      u"Заблокирован Никогдин Лев Ян"_s, u"Заблокирован Давнов Пётр "_s,
                      u"Всего заблокировано сотрудников: 2"_s,
                      u"Всего разблокировано сотрудников: 0"_s}},
        CheckLogCase{"Delete",
                     false,
                     u"IsRemoved"_s,
                     {u"Анализ БД *"_s, u"Добавленно на удаление: 2 | *"_s,
                      u"Удален Никогдин Лев Ян"_s, u"Удален Давнов Пётр "_s,
                      u"Всего удаленно сотрудников: 2"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
