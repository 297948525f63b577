// The import command on a workspace with scripted ports and a sample sandbox: what the
// end-to-end cases cannot reach (a stop, an interactive root group, the pass failure).
#include "import/ImportRun.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFileTime = QStringLiteral("04.01.2027 02:30:00");

struct Import : ::testing::Test {
    TempFolder dir;
    ScriptedPorts ports;
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    Workspace ws;

    void SetUp() override {
        AppPaths::setExecutableDir(dir.path());
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        // What loading the data file would have noted: a run that imports stores it.
        ws.state.LoadedFileTime = kFileTime;
        ws.options.ParentGr.add(u"-- Не назначенна --"_s, u"0"_s);
        ws.options.ParentGr.add(u"-- Создать новую --"_s, u"1"_s);
        ws.options.ParentGr.current = 0;
        for (Selector* s :
             {&ws.options.DateFormat, &ws.options.key1Format, &ws.options.key2Format}) {
            s->add(u"0"_s, u"0"_s);
            s->current = 0;
        }
    }
    void TearDown() override { AppPaths::setExecutableDir({}); }

    // Row 0 maps each column to `mapping`; the rows below hold `rows`.
    void table(const QList<int>& mapping, const QList<QStringList>& rows) {
        ws.table.resize(int(mapping.size()), int(rows.size()) + 1);
        for (int c = 0; c < mapping.size(); ++c)
            ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                ws.table.setCell(c, r + 1, rows[r][c]);
    }
    // Employee i gets number i and sits in table row i, so the numbers found in the database tell
    // which rows were imported.
    void names(int count) {
        QList<QStringList> rows;
        for (int i = 1; i <= count; ++i)
            rows.append({u"Сотрудник%1"_s.arg(i), QString::number(i)});
        table({FieldCatalogue::LastName, FieldCatalogue::TabNumber}, rows);
    }
    int employees() { return sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s); }
    bool logged(const QString& line) const { return ws.log.contains(line); }
};

TEST_F(Import, PreconditionsEndTheRunWithOneLine) {
    const struct {
        const char* what;
        bool closeDb, emptyTable, lvk;
        QString line;
    } cases[] = {
        {"no database", true, false, false, u"БД не подключена"_s},
        {"no table", false, true, false, u"Таблица для импорта не загруженна"_s},
        {"base station without a check", false, false, true,
         u"Проверьте подключение к серверу KX"_s},
    };
    for (const auto& c : cases) {
        // Refills the table for each case, since the empty-table case cuts it down.
        names(2);
        // Only the mapping row is left, which counts as no table at all.
        if (c.emptyTable)
            ws.table.resize(3, 1);
        if (c.closeDb)
            ws.db.close();
        ws.state.LvkMode = c.lvk;
        // Unattended, a run that ends early must still ask to close, or the program would stay
        // open with nobody there to close it.
        ws.state.AutoMode = true;
        ws.log.clear();
        ImportRun::run(ws);
        // Compares the whole log, so a summary or a second message would fail the case too.
        EXPECT_EQ(ws.log.lines(), QStringList{c.line}) << c.what;
        EXPECT_TRUE(ws.closeRequested()) << c.what;
        EXPECT_TRUE(ws.state.LastUpdate.isEmpty()) << c.what;
        if (c.closeDb) {
            // The later cases need the connection again; otherwise they would stop at the database
            // check and never reach their own.
            ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        }
    }
    EXPECT_EQ(employees(), 0);
    // The log is saved even when the run ends before its first row.
    EXPECT_TRUE(dir.exists(OperationLog::DateTag() + u"_Log.txt"_s));
}

TEST_F(Import, HeaderRowsAreSkippedAndStopEndsTheLoopAfterTheCurrentRow) {
    names(10);
    ws.options.HeadrLine = 2;
    // "Остановить перенос" pressed while row 5 runs is seen by the pump before row 6.
    ports.pump.onProcess = [this](int n) {
        if (n == 4)
            ws.state.StopRequested = true;
    };
    ImportRun::run(ws);
    EXPECT_TRUE(logged(u"Считанно записей: 8"_s));
    EXPECT_EQ(
        sandbox.scalar(
            u"SELECT group_concat(TableNumber) FROM (SELECT TableNumber FROM EMPLOYEE ORDER BY 0 + TableNumber)"_s),
        u"3,4,5"_s);
    EXPECT_TRUE(logged(u"Перенесенно новых записей: 3"_s));
    // One line names the first row left, before the summary.
    const QStringList& all = ws.log.lines();
    const qsizetype stop = all.indexOf(u"Перенос остановлен перед строкой 6, LastUpdate не "
                                       u"изменен: следующий запуск перенесет файл еще раз"_s);
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, all.indexOf(u"Перенесенно новых записей: 3"_s));
    EXPECT_EQ(all.filter(u"Перенос остановлен"_s).size(), 1);
    EXPECT_TRUE(ws.state.LastUpdate.isEmpty()) << "the rows left are the next run's";
    EXPECT_EQ(ports.progress.maximum, 10);
    EXPECT_EQ(ports.progress.values, (QList<int>{3, 4, 5, 0}));

    // The run closes with the saved log's full path and "Импорт завершен", in that order.
    const QString logFile = QDir::toNativeSeparators(dir.path()) + QDir::separator() +
                            Clock::now().date().toString(u"dd_MM_yyyy"_s) + u"_Log.txt"_s;
    const QStringList lines = ws.log.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{u"Лог сохранен в файл "_s + logFile, u"Импорт завершен"_s}));
    EXPECT_TRUE(QFile::exists(logFile));
}

// A write that its routine catches still fails its row: the row is reported with the
// routine and the reason, and LastUpdate stays so that the next run imports the file again.
TEST_F(Import, CaughtWriteFailuresFailTheRowAndKeepLastUpdate) {
    const struct {
        const char* table;
        QString routine;
    } cases[] = {
        {"EMPLOYEE", u"InsertEmployee"_s},
        {"AcsKey2EmployeeAssignment", u"AssignKeyDirect"_s},
        {"EmployeeWorkSchedule", u"InsertEmployeeWorkSchedule"_s},
    };
    for (const auto& c : cases) {
        // The trigger below counts employees, so each case has to start from none.
        sandbox.exec(u"DELETE FROM EMPLOYEE"_s);
        table({FieldCatalogue::LastName, FieldCatalogue::TabNumber, FieldCatalogue::Key1,
               FieldCatalogue::WorkSchedule},
              {{u"Первый"_s, u"1"_s, u"1001"_s, u"График"_s},
               {u"Второй"_s, u"2"_s, u"1002"_s, u"График"_s}});
        // The second row's write is refused.
        sandbox.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN (SELECT count(*) FROM "
                     "EMPLOYEE) >= (CASE WHEN '%1' = 'EMPLOYEE' THEN 1 ELSE 2 END) "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(QLatin1StringView(c.table)));
        ws.state.LastUpdate = u"01.01.2020 00:00:00"_s;
        ws.log.clear();
        ImportRun::run(ws);
        // Each case creates a trigger of the same name, so this one has to go first.
        sandbox.exec(u"DROP TRIGGER refuse"_s);
        const QStringList& log = ws.log.lines();
        // The step number is the table row, and the line after it gives the routine and the
        // database's reason.
        const qsizetype at = log.indexOf(u"!! Критическая ошибка на шаге: 2"_s);
        ASSERT_GE(at, 0) << c.table;
        EXPECT_EQ(log.value(at + 1), u"   "_s + c.routine + u": refused"_s) << c.table;
        // The failure belongs to row 2 alone; row 1 went through the same routine without an
        // error.
        EXPECT_FALSE(logged(u"!! Критическая ошибка на шаге: 1"_s)) << c.table;
        EXPECT_EQ(ws.state.LastUpdate, u"01.01.2020 00:00:00"_s) << c.table;
    }
}

// Another writer holds the database for the whole run: the first row waits out the busy
// time-out once, and the run stops there instead of waiting again for every row; also when
// the first write that waits is one whose routine gives up quietly (a new group).
TEST_F(Import, ADatabaseThatStaysLockedStopsTheRunAfterTheFirstRow) {
    // Reopens the sandbox with a time-out of the test's own, so that the wait for the lock is
    // limited.
    ASSERT_TRUE(
        ws.db.open(u"Provider=SQLite;Data Source="_s + sandbox.file() + u";Busy Timeout=1"_s));
    for (const bool groups : {false, true}) {
        SCOPED_TRACE(groups ? "with a new group per row" : "names only");
        if (groups) {
            QList<QStringList> rows;
            // Each row names a different group, so creating a group is the first write of the row,
            // ahead of the employee.
            for (int i = 1; i <= 5; ++i)
                rows.append({u"Сотрудник%1"_s.arg(i), QString::number(i), u"Цех %1"_s.arg(i)});
            table({FieldCatalogue::LastName, FieldCatalogue::TabNumber, FieldCatalogue::GroupPath},
                  rows);
        } else {
            names(5);
        }
        const QString holder = u"lock-holder"_s;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, holder);
            other.setDatabaseName(sandbox.file());
            ASSERT_TRUE(other.open());
            // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so
            // the run meets it from its first row on.
            ASSERT_TRUE(QSqlQuery(other).exec(u"BEGIN IMMEDIATE"_s));
            ws.state.LastUpdate = u"01.01.2020 00:00:00"_s;
            ws.log.clear();
            ImportRun::run(ws);
            // Releases the lock before the employees are counted and before the second round
            // starts its own transaction.
            QSqlQuery(other).exec(u"ROLLBACK"_s);
            other.close();
        }
        QSqlDatabase::removeDatabase(holder);

        const QStringList& log = ws.log.lines();
        const qsizetype at = log.indexOf(u"!! Критическая ошибка на шаге: 1"_s);
        ASSERT_GE(at, 0) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.value(at + 1).contains(u"database is locked"_s))
            << log.value(at + 1).toStdString();
        // The stop is announced directly after the error of row 1 and names row 2 as the first one
        // not tried.
        EXPECT_EQ(log.value(at + 2),
                  u"База данных занята другим процессом, перенос прерван перед строкой 2"_s);
        EXPECT_EQ(log.filter(u"database is locked"_s).size(), 1)
            << "one wait, not one per write: " << log.join(u'\n').toStdString();
        EXPECT_FALSE(logged(u"!! Критическая ошибка на шаге: 2"_s));
        // The run is cut short but still goes through its normal ending, log line included.
        EXPECT_TRUE(logged(u"Импорт завершен"_s));
        EXPECT_EQ(ws.state.LastUpdate, u"01.01.2020 00:00:00"_s);
        EXPECT_EQ(employees(), 0);
    }
}

// The file goes only when the run had no critical error. The result is the log's closing block,
// set between two separator lines.
TEST_F(Import, DataFileDeletionFollowsTheRun) {
    const struct {
        const char* what;
        bool fileExists;
        bool failRow;
        QString line;
        bool remains;
    } cases[] = {
        {"deleted", true, false, u"Файл с данными удален"_s, false},
        {"kept after a critical error", true, true,
         u"Файл с данными не удален из за ошибки при обработки данных"_s, true},
        {"cannot be deleted", false, false, u"Файл с данными не удален по непонятным причинам"_s,
         false},
    };
    for (const auto& c : cases) {
        ws.state.FilePath = dir.file(u"staff.csv"_s);
        // Clears what an earlier case left. The third case then has no file to delete, which
        // stands for a deletion that fails; nothing remains there because nothing was written.
        QFile::remove(ws.state.FilePath);
        if (c.fileExists)
            dir.write(u"staff.csv"_s, "x");
        ws.state.DeleteDataFile = true;
        // Creating a position that the database refuses is an unexpected error of row 2.
        table({FieldCatalogue::LastName, FieldCatalogue::Position},
              {{u"Первый"_s, QString()},
               {u"Второй"_s, c.failRow ? u"Новая должность"_s : QString()}});
        if (c.failRow)
            sandbox.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON EmployeePosition "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        ws.log.clear();
        ImportRun::run(ws);
        // The third case must finish without errors to get as far as the deletion, so the trigger
        // cannot stay.
        if (c.failRow)
            sandbox.exec(u"DROP TRIGGER refuse"_s);
        const QStringList& log = ws.log.lines();
        ASSERT_GE(log.size(), 3) << c.what;
        EXPECT_EQ(log.mid(log.size() - 3),
                  (QStringList{OperationLog::RunSeparator, c.line, OperationLog::RunSeparator}))
            << c.what;
        EXPECT_EQ(QFile::exists(ws.state.FilePath), c.remains) << c.what;
        // Ties the outcome to its cause: the error of row 2 appears in the failing case and in no
        // other.
        EXPECT_EQ(logged(u"!! Критическая ошибка на шаге: 2"_s), c.failRow) << c.what;
    }
}

TEST_F(Import, CreateNewRootGroupMakesTheRunsGroupAndSelectsIt) {
    ws.options.ParentGr.current = 1; // "-- Создать новую --"
    // The name of the new group contains the time of the run, so the clock is fixed to make it
    // predictable.
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 30, 15)); });
    // The ampersand separates group levels, and the one at the end adds no further level. The
    // second employee has no path and belongs directly in the root group.
    table({FieldCatalogue::LastName, FieldCatalogue::GroupPath},
          {{u"Лесов"_s, u"Склад&Смена 1&"_s}, {u"Полев"_s, {}}});
    ImportRun::run(ws);
    // Reset before the checks, because a failed ASSERT would leave the test with the clock still
    // fixed.
    Clock::setSource({});
    const QString root = u"Импорт 05.03.2025 09:30:15"_s;
    ASSERT_EQ(ws.options.ParentGr.text(), root);
    // The new group also replaces the stored choice, so the selector and the saved state agree.
    EXPECT_EQ(ws.state.stored.ParentGr, ws.options.ParentGr.value());
    // Walks up from the employee's group through two parents, which proves the nesting as well as
    // the names.
    EXPECT_EQ(sandbox.scalar(u"SELECT g.Name || '<' || p.Name || '<' || r.Name FROM EMPLOYEE e "
                             u"JOIN EmployeeGroup g ON "
                             "g._id = e.EmployeeGroupID JOIN EmployeeGroup p ON p._id = g.ParentID "
                             "JOIN EmployeeGroup r ON "
                             "r._id = p.ParentID WHERE e.LastName = 'Лесов'"_s),
              u"Смена 1<Склад<"_s + root);
    EXPECT_EQ(
        sandbox.scalar(
            u"SELECT g.Name FROM EMPLOYEE e JOIN EmployeeGroup g ON g._id = e.EmployeeGroupID "
            "WHERE e.LastName = 'Полев'"_s),
        root);
    // One group for the whole run, not one for each row.
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EmployeeGroup WHERE Name LIKE 'Импорт %'"_s), 1);
}

// Two kinds of key failure: a decimal key that cannot go through the service costs one line and
// its row still counts, while 12abc is a critical error that fails the row.
TEST_F(Import, KeyThroughTheServiceWithoutAConnectionIsOneLineAndABadKeyFailsTheRow) {
    ws.options.KeyFromApi = true;
    table({FieldCatalogue::LastName, FieldCatalogue::FirstName, FieldCatalogue::Key1},
          {{u"Ключев"_s, u"Ян"_s, u"777"_s}, {u"Буквин"_s, u"Ян"_s, u"12abc"_s}});
    ImportRun::run(ws);
    EXPECT_TRUE(logged(u"Ошибка присвоения ключа для сотрудника Ключев Ян "_s))
        << ws.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(logged(u"!! Критическая ошибка на шаге: 2"_s));
    // The assignment of 777 is in the database in spite of the logged error, and the bad key has
    // left none.
    EXPECT_EQ(sandbox.scalar(u"SELECT AcsKeyId FROM AcsKey2EmployeeAssignment"_s), u"777"_s);
    // The failed row's employee was inserted before the error but never counted.
    EXPECT_EQ(employees(), 2);
    // Only the first row counts, although both employees exist.
    EXPECT_TRUE(logged(u"Перенесенно новых записей: 1"_s));
}

TEST_F(Import, CandidatesWaitForTheOperatorOrAFailedPassKeepsTheFile) {
    table({FieldCatalogue::LastName, FieldCatalogue::LockFlag},
          {{u"Замков"_s, u"1"_s}, {u"Вольнов"_s, u"0"_s}});
    ImportRun::run(ws);
    EXPECT_EQ(ports.window.candidateShows, QList<bool>{false});
    ASSERT_EQ(ws.candidates.rows().size(), 2);
    EXPECT_EQ(ws.candidates.rows()[0].status, u"Заблок."_s);
    EXPECT_EQ(ws.candidates.rows()[1].status, u"Разблок."_s);
    EXPECT_EQ(ws.candidates.total(), u"2"_s);

    // Unattended, the pass cannot reach a service: its error is one line, the file stays.
    ws.state.AutoMode = true;
    ws.options.ServerURL = u"127.0.0.1:1"_s;
    ws.state.DeleteDataFile = true;
    ws.state.FilePath = dir.write(u"staff.csv"_s, "x");
    ws.log.clear();
    ImportRun::run(ws);
    EXPECT_TRUE(logged(u"Файл с данными не удален из за ошибки при обработки данных"_s));
    EXPECT_TRUE(QFile::exists(ws.state.FilePath));
    EXPECT_EQ(ws.state.LastUpdate, kFileTime) << "stored by the interactive run before";
    EXPECT_TRUE(ws.state.CriticalEnd);
    EXPECT_EQ(unattendedExitCode(ws.state), ExitCode::CriticalError);
    EXPECT_EQ(ports.window.closed, 1);
}

} // namespace
