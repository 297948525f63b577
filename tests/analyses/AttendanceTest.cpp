// "Анализ по посещаемости" on a sample sandbox with a fixed clock (15.03.2024 10:00): the
// three modes, the candidate rows, the log, and the automatic processing through the
// sandbox service.
#include "analyses/Attendance.h"

#include "AnalysisFixture.h"
#include "SandboxService.h"
#include "service/ServiceTestSupport.h"
#include "support/DayLogLines.h"

#include <QFile>

using namespace analysis_test;

namespace {

const QString kPassword = u"Sandbox-Pw-415"_s;

TEST(AttendanceBoundary, ModesCompareWithMidnight) {
    Options o;
    const QDateTime now(QDate(2024, 3, 15), QTime(10, 0));
    o.Period = 30;
    EXPECT_EQ(Attendance::boundary(o, Attendance::Mode::Period, now),
              QDateTime(QDate(2024, 2, 14), QTime(0, 0)));
    o.Period = 1;
    EXPECT_EQ(Attendance::boundary(o, Attendance::Mode::Period, now),
              QDateTime(QDate(2024, 3, 14), QTime(0, 0)));
    o.AnalysisDate = QDateTime(QDate(2024, 3, 10), QTime(15, 30));
    EXPECT_EQ(Attendance::boundary(o, Attendance::Mode::BoundaryDate, now),
              QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    // Without a chosen date the boundary falls back to midnight of the current day.
    o.AnalysisDate = {};
    EXPECT_EQ(Attendance::boundary(o, Attendance::Mode::BoundaryDate, now),
              QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    // The last passage mode compares with no date at all, hence no boundary.
    EXPECT_EQ(Attendance::boundary(o, Attendance::Mode::LastPassage, now), std::nullopt);
}

// Each row sets the three flags and names the expected mode. The fourth row has two flags set and
// shows that the last passage goes before the period; with no flag the result is None rather than
// a default mode.
TEST(AttendanceMode, TheFirstSelectedRadioWinsAndNoneIsPossible) {
    const struct {
        bool date, last, period;
        Attendance::Mode mode;
    } cases[] = {
        {true, false, false, Attendance::Mode::BoundaryDate},
        {false, true, false, Attendance::Mode::LastPassage},
        {false, false, true, Attendance::Mode::Period},
        {false, true, true, Attendance::Mode::LastPassage},
        {false, false, false, Attendance::Mode::None},
    };
    for (const auto& c : cases) {
        Options o;
        o.DateFind = c.date;
        o.LastFind = c.last;
        o.PeriodFind = c.period;
        EXPECT_EQ(Attendance::modeOf(o), c.mode);
    }
}

// Six employees placed around the 30-day boundary of 14.02.2024 00:00, so that each mode gives a
// different list. Tests refer to them by number, and the expected lists depend on these exact
// times.
struct AttendanceRun : AnalysisFixture {
    void SetUp() override {
        AnalysisFixture::SetUp();
        employee(1, u"Алов"_s, u"1"_s);
        passage(1, u"2024-03-01 08:00:00"_s);
        // The latest passage is neither the first nor the last one inserted, so a result of
        // 14.03.2024 doesn't depend on insertion order alone.
        passage(1, u"2024-03-14 18:30:00"_s);
        passage(1, u"2024-03-14 09:00:00"_s);
        employee(2, u"Бурин"_s, u"2"_s);
        // One second before the boundary, so Бурин is listed for the period.
        passage(2, u"2024-02-13 23:59:59"_s);
        employee(3, u"Вязов"_s, u"3"_s, kStore);
        // Exactly on the boundary, so Вязов is not listed for the period: the passage has to be
        // earlier, not equal.
        passage(3, u"2024-02-14 00:00:00"_s);
        employee(4, u"Гусев"_s, u"4"_s); // never passed
        employee(5, u"Дронов"_s, u"5"_s);
        passage(5, u"2023-05-02 10:00:00"_s);
        // His passage is old enough for the period, but a removed employee must not turn up in any
        // of the lists.
        employee(6, u"Ершов"_s, u"6"_s, kAccounts, 1); // removed
        passage(6, u"2020-01-01 10:00:00"_s);
    }
    // Sets all three flags at once, so that no choice from an earlier loop step stays on.
    void mode(bool date, bool last, bool period) {
        ws.options.DateFind = date;
        ws.options.LastFind = last;
        ws.options.PeriodFind = period;
    }
    // "Дата" and "Фамилия" of each row in list order.
    QStringList listed() const {
        QStringList out;
        for (const TCandidateRow& r : ws.candidates.rows())
            out << r.date + u' ' + r.lastName;
        return out;
    }
    // The name comes from the fixed date and the folder from the executable folder set in SetUp.
    QString logFile() const { return dir.file(u"15_03_2024_Log.txt"_s); }
};

// The order is that of the date as text, dd.MM.yyyy, not of time: an empty date comes first, then
// 02.05.2023, 13.02.2024, 14.02.2024 and 14.03.2024. The case without a mode stands last, so its
// log message cannot be present while the earlier cases are checked.
TEST_F(AttendanceRun, EachModeListsItsEmployeesSortedByDateText) {
    const struct {
        const char* what;
        bool date, last, period;
        QDateTime analysisDate;
        QStringList listed;
    } cases[] = {
        {"period of 30 days: before 14.02.2024 00:00",
         false,
         false,
         true,
         {},
         {u" Гусев"_s, u"02.05.2023 Дронов"_s, u"13.02.2024 Бурин"_s}},
        {"last passage: everyone who passed",
         false,
         true,
         false,
         {},
         {u"02.05.2023 Дронов"_s, u"13.02.2024 Бурин"_s, u"14.02.2024 Вязов"_s,
          u"14.03.2024 Алов"_s}},
        {"boundary date: midnight of the chosen day, not its time",
         true,
         false,
         false,
         QDateTime(QDate(2024, 3, 14), QTime(23, 0)),
         {u" Гусев"_s, u"02.05.2023 Дронов"_s, u"13.02.2024 Бурин"_s, u"14.02.2024 Вязов"_s}},
        {"boundary date today: a passage yesterday is too old",
         true,
         false,
         false,
         QDateTime(QDate(2024, 3, 15), QTime(10, 0)),
         {u" Гусев"_s, u"02.05.2023 Дронов"_s, u"13.02.2024 Бурин"_s, u"14.02.2024 Вязов"_s,
          u"14.03.2024 Алов"_s}},
        {"no mode chosen", false, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        mode(c.date, c.last, c.period);
        ws.options.AnalysisDate = c.analysisDate;
        // The difference covers the run alone, without the statements that prepared the data.
        const qint64 before = ws.db.statementCount();
        Attendance::run(ws);
        EXPECT_EQ(listed(), c.listed) << c.what;
        EXPECT_LE(ws.db.statementCount() - before, 1) << c.what << ": one query for the scope";
        EXPECT_EQ(ws.candidates.total(), QString::number(c.listed.size())) << c.what;
        // Among these cases the list is empty just when no mode is chosen, so one comparison
        // checks that the message appears then and not otherwise.
        EXPECT_EQ(logged(u"Не выбран режим анализа"_s), c.listed.isEmpty()) << c.what;
    }
}

// Гусев's only passage has no time: he has passed, with an empty date, as a query of his
// own passages shows; in the period no passage of his falls, as before.
TEST_F(AttendanceRun, APassageWithoutATimeIsAPassageWithoutADate) {
    // Written by direct SQL because passage() puts quotes round its value and so cannot store
    // NULL.
    sandbox.exec(
        u"INSERT INTO log (DateTime, EmployeeID) VALUES (NULL, '%1')"_s.arg(employeeId(4)));
    const struct {
        const char* what;
        bool last, period;
        QStringList listed;
    } cases[] = {
        {"last passage",
         true,
         false,
         {u" Гусев"_s, u"02.05.2023 Дронов"_s, u"13.02.2024 Бурин"_s, u"14.02.2024 Вязов"_s,
          u"14.03.2024 Алов"_s}},
        {"period of 30 days",
         false,
         true,
         {u" Гусев"_s, u"02.05.2023 Дронов"_s, u"13.02.2024 Бурин"_s}},
    };
    for (const auto& c : cases) {
        mode(false, c.last, c.period);
        Attendance::run(ws);
        EXPECT_EQ(listed(), c.listed) << c.what;
    }
}

// Checks the full row and the full log, so a change in wording or in the order of log lines fails
// here. The clock stands still, which is why each stamp reads 10:00:00.
TEST_F(AttendanceRun, RowsAndLogOfAnInteractiveRun) {
    mode(false, true, false);
    // Вязов belongs to the store, a child of the branch, so the choice of a group must also reach
    // the groups below it.
    ws.options.ParentGr.current = 3; // "Филиал": only Вязов
    Attendance::run(ws);
    EXPECT_EQ(rows(), QStringList{u"14.02.2024|Вязов|Имя|Отчество|3|Склад|"_s + braced(3) +
                                  u"|Заблок.|mark"_s});
    const QStringList expected{
        u"Анализ БД 15.03.2024 10:00:00"_s,
        u"Загруженно из БД записей для анализа: 1 | 15.03.2024 10:00:00"_s,
        u"Добавленно на удаление: 1 | 15.03.2024 10:00:00"_s,
        OperationLog::RunSeparator,
        u"Анализ завершен"_s,
        OperationLog::RunSeparator,
        u"Лог сохранен в файл "_s + logFile(),
        u"Обработка завершена"_s,
    };
    EXPECT_EQ(ws.log.lines(), expected);
    EXPECT_TRUE(QFile::exists(logFile()));
    // Left to the operator: the window is shown without waiting, nothing is blocked.
    EXPECT_EQ(ports.window.candidateShows, QList<bool>{false});
    EXPECT_EQ(ports.pump.waitedMs, 0);
    EXPECT_EQ(ports.window.closed, 0);
    // The row's status already reads "Заблок.", yet no employee is locked in the database: listing
    // and acting are separate steps.
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE IsLocked = 1"_s), 0);
}

TEST_F(AttendanceRun, BaseStationModeFillsTheListButNeitherShowsNorActs) {
    mode(false, true, false);
    ws.state.LvkMode = true;
    // In a normal run this option leads on to the processing, as the service tests below show;
    // here it must not, even with four candidates.
    ws.options.NotShowBlockForm = true;
    Attendance::run(ws);
    EXPECT_EQ(ws.candidates.rows().size(), 4);
    EXPECT_TRUE(ports.window.candidateShows.isEmpty());
    // A completed processing pass waits at least a second on the pump, so zero shows that none
    // took place.
    EXPECT_EQ(ports.pump.waitedMs, 0);
    EXPECT_TRUE(logged(u"Обработка завершена"_s));
}

TEST_F(AttendanceRun, WithNobodyListedAnUnattendedRunStillSavesAndCloses) {
    mode(false, false, true);
    // A thousand days before 15.03.2024 is 19.06.2021, and Алов passed long after that.
    ws.options.Period = 1000;
    // Shortening the list by the period alone is not enough: Гусев has no passage and would still
    // be listed.
    sandbox.exec(u"DELETE FROM EMPLOYEE WHERE _id <> '"_s + employeeId(1) + u"'"_s);
    ws.state.AutoMode = true;
    ws.state.CheckLogMode = true;
    Attendance::run(ws);
    EXPECT_TRUE(ws.candidates.rows().isEmpty());
    EXPECT_TRUE(ports.window.candidateShows.isEmpty());
    EXPECT_TRUE(QFile::exists(logFile()));
    EXPECT_EQ(ports.window.closed, 1);
}

TEST_F(AttendanceRun, AStopKeepsTheRowsFoundSoFar) {
    mode(false, true, false);
    // The pump calls back with a running number. Raising the flag at the third call lets two
    // employees through; the run then still sorts, counts and saves what it has.
    ports.pump.onProcess = [this](int n) {
        if (n == 3)
            ws.state.StopRequested = true;
    };
    Attendance::run(ws);
    // Алов and Бурин were read before the stop; the list is still sorted.
    EXPECT_EQ(listed(), (QStringList{u"13.02.2024 Бурин"_s, u"14.03.2024 Алов"_s}));
    EXPECT_TRUE(logged(u"Процесс прерван"_s));
    EXPECT_TRUE(logged(u"Добавленно на удаление: 2 | 15.03.2024 10:00:00"_s));
    EXPECT_TRUE(QFile::exists(logFile()));
}

TEST_F(AttendanceRun, AnUnreadablePassageTimeEndsTheRun) {
    passage(4, u"14.03.2024 09:00"_s);
    mode(false, true, false);
    for (const bool autoMode : {false, true}) {
        ws.state.AutoMode = autoMode;
        Attendance::run(ws);
        const QString error = u"'14.03.2024 09:00' не является правильной датой и временем"_s;
        EXPECT_FALSE(logged(u"Обработка завершена"_s)) << autoMode;
        EXPECT_TRUE(ports.window.candidateShows.isEmpty()) << autoMode;
        if (!autoMode) {
            // Interactive: shown and logged, the window stays.
            EXPECT_EQ(ports.dialogs.errors, QStringList{error});
            EXPECT_TRUE(logged(error));
            EXPECT_TRUE(dayLogEndsWith(dir.path(), ws.log.lines()));
            EXPECT_EQ(ports.window.closed, 0);
        } else {
            // Unattended: no dialog waits; the log carries the error and the run ends.
            EXPECT_EQ(ports.dialogs.errors.size(), 1);
            EXPECT_TRUE(logged(error));
            EXPECT_TRUE(QFile::exists(logFile()));
            EXPECT_EQ(ports.window.closed, 1);
        }
    }
}

TEST_F(AttendanceRun, WithoutADatabaseTheRunEndsSilently) {
    ws.db.close();
    ws.log.add(u"прежняя строка"_s);
    Attendance::run(ws);
    EXPECT_EQ(ws.log.lines(), QStringList{u"прежняя строка"_s});
    EXPECT_EQ(dayLogLines(dir.path()), QStringList{u"прежняя строка"_s});
}

// The sandbox service on 127.0.0.1 working on the fixture's database.
struct AttendanceWithService : AttendanceRun {
    std::unique_ptr<ServerThread> server;
    // The order matters: the employees are stored first, then the service starts on the same
    // database file, and the port is known only once the server runs. The client options are set
    // from that port last.
    void SetUp() override {
        AttendanceRun::SetUp();
        SandboxServiceOptions o;
        o.databaseFile = sandbox.file();
        o.login = u"admin"_s;
        o.password = kPassword;
        // Copies the time instead of capturing the fixture, so the service does not read a fixture
        // member while it handles requests.
        o.now = [at = now] { return at; }; // the header carries the fixed clock's time
        auto service = std::make_shared<SandboxService>(o);
        // The handler holds a shared pointer, which keeps the service alive as long as the server
        // can call it.
        server = std::make_unique<ServerThread>(
            [service](const HttpRequest& r) { return service->handle(r); });
        const quint16 port = server->startServer();
        ASSERT_NE(port, 0);
        // The client gets the test authority's certificate file, against which it can check the
        // server.
        ws.service.config.caFile = TestPki::get().caFile;
        ws.options.ServerURL = u"127.0.0.1:%1"_s.arg(port);
        ws.options.Login = u"admin"_s;
        ws.options.Pass = kPassword;
        mode(false, false, true); // 30 days: Бурин, Гусев, Дронов
    }
    void TearDown() override {
        // The server stops before the base class takes the fixture down, so no request is handled
        // while the clock and folder are reset.
        server.reset();
        AttendanceRun::TearDown();
    }
    // Returns the numbers of the employees whose column is not zero. It stops at 5, because
    // employee 6 is removed from the start and would always appear for IsRemoved.
    QStringList flagged(const QString& column) {
        QStringList out;
        for (int i = 1; i <= 5; ++i)
            if (sandbox.count(
                    u"SELECT %1 FROM EMPLOYEE WHERE _id = '%2'"_s.arg(column, employeeId(i))))
                out << QString::number(i);
        return out;
    }
};

// The question names the number of candidates and offers No as the default button. After a No the
// run ends normally and the list is left for the operator.
TEST_F(AttendanceWithService, NotShowingTheWindowAsksOnceAndNoBlocksNobody) {
    ws.options.NotShowBlockForm = true;
    ws.options.BlockEmp = true;
    ports.dialogs.confirmations = {false};
    Attendance::run(ws);
    EXPECT_EQ(ports.dialogs.questions, QStringList{u"Заблокировать сотрудников: 3?"_s});
    EXPECT_EQ(ports.dialogs.defaultButtons, QList<DefaultButton>{DefaultButton::No});
    EXPECT_TRUE(flagged(u"IsLocked"_s).isEmpty());
    EXPECT_EQ(ws.candidates.rows().size(), 3) << "the candidates stay";
    EXPECT_EQ(ws.log.lines().last(), u"Обработка завершена"_s);
}

TEST_F(AttendanceWithService, NotShowingTheWindowBlocksAfterTheOperatorsYes) {
    ws.options.NotShowBlockForm = true;
    ws.options.BlockEmp = true;
    ports.dialogs.confirmations = {true};
    Attendance::run(ws);
    // By employee number here, while the log below follows the list order by date text: Гусев
    // without a date, Дронов of 2023, then Бурин.
    EXPECT_EQ(flagged(u"IsLocked"_s), (QStringList{u"2"_s, u"4"_s, u"5"_s}));
    EXPECT_TRUE(ports.window.candidateShows.isEmpty());
    EXPECT_TRUE(ports.dialogs.errors.isEmpty()) << ports.dialogs.errors.join(u'\n').toStdString();
    const QStringList& log = ws.log.lines();
    const qsizetype blocked = log.indexOf(u"Заблокирован Гусев Имя Отчество"_s);
    // Stops the test if the line is not found, since an index of -1 would make the slice below
    // meaningless.
    ASSERT_GE(blocked, 0) << logText().toStdString();
    EXPECT_EQ(log.mid(blocked, 3), (QStringList{u"Заблокирован Гусев Имя Отчество"_s,
                                                u"Заблокирован Дронов Имя Отчество"_s,
                                                u"Заблокирован Бурин Имя Отчество"_s}));
    EXPECT_TRUE(logged(u"Всего заблокировано сотрудников: 3"_s));
    EXPECT_EQ(log.last(), u"Обработка завершена"_s);
    EXPECT_GE(ports.pump.waitedMs, 1000);
    EXPECT_TRUE(ws.candidates.rows().isEmpty()) << "the completed pass empties the list";
    // Only the operator started this run, so the window stays open after the work.
    EXPECT_EQ(ports.window.closed, 0);
}

// Unattended and with BlockEmp off, the run sets IsRemoved instead of IsLocked and asks nothing
// first. Unlike the base station mode it also shows the window, without waiting, and closes it at
// the end.
TEST_F(AttendanceWithService, TheCheckLogRunDeletesShowsTheWindowAndCloses) {
    ws.state.AutoMode = true;
    ws.state.CheckLogMode = true;
    ws.options.BlockEmp = false;
    Attendance::run(ws);
    EXPECT_EQ(flagged(u"IsRemoved"_s), (QStringList{u"2"_s, u"4"_s, u"5"_s}));
    EXPECT_EQ(ports.window.candidateShows, QList<bool>{false});
    EXPECT_TRUE(logged(u"Всего удаленно сотрудников: 3"_s));
    EXPECT_TRUE(QFile::exists(logFile()));
    EXPECT_EQ(ports.window.closed, 1);
}

TEST_F(AttendanceWithService, AFailingPassIsLoggedAndTheUnattendedRunStillEnds) {
    ws.state.AutoMode = true;
    // Only the client's password changes, so the service refuses it and the pass fails after the
    // candidates were found.
    ws.options.Pass = u"wrong"_s;
    ws.options.BlockEmp = true;
    Attendance::run(ws);
    EXPECT_TRUE(flagged(u"IsLocked"_s).isEmpty());
    EXPECT_EQ(ws.candidates.rows().size(), 3) << "the failed pass keeps the list";
    EXPECT_TRUE(ports.dialogs.errors.isEmpty());
    // A failed pass must not write a summary, not even one with a count of zero.
    EXPECT_FALSE(logged(u"Всего заблокировано сотрудников: 0"_s));
    EXPECT_TRUE(logged(u"Обработка завершена"_s));
    EXPECT_EQ(ports.window.closed, 1);
}

} // namespace
