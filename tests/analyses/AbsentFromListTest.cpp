// "Поиск отсутств. в списке" on a sample sandbox: the number set, the scope, the
// candidates, the log lines and the run's own log file.
#include "analyses/AbsentFromList.h"

#include "AnalysisFixture.h"
#include "support/Windows1251.h"

#include <QFile>

using namespace analysis_test;

namespace {

// Spaces around the number, a plus sign and leading zeros go; a minus sign stays. The accepted
// range is lopsided: 4294967295 (2^32 - 1) is the highest, while the negative side reaches down to
// -2^63. Zero is refused in every spelling tried.
TEST(AbsentFromListNumbers, AcceptsWholeNonZeroNumbersUpTo32Bits) {
    const struct {
        const char16_t* cell;
        std::optional<QString> number;
    } cases[] = {
        {u"00123", u"123"_s},
        {u"  77 ", u"77"_s},
        {u"-5", u"-5"_s},
        {u"+9", u"9"_s},
        {u"4294967295", u"4294967295"_s},
        {u"-9223372036854775808", u"-9223372036854775808"_s},
        {u"4294967296", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"0", std::nullopt},
        {u"-0", std::nullopt},
        {u"000", std::nullopt},
        {u"abc", std::nullopt},
        {u"12ab", std::nullopt},
        {u"1 2", std::nullopt},
        {u"0x1F", std::nullopt},
        {u"1.5", std::nullopt},
        {u"-", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsentFromList::listNumber(QStringView(c.cell)), c.number)
            << QString::fromUtf16(c.cell).toStdString();
}

// Adds a table with a number column to the shared fixture, and a way to read the run's log file
// back. The expected lines and the file name all carry 15.03.2024 10:00:00, so they depend on the
// fixture's clock standing at that moment.
struct AbsentFromListRun : AnalysisFixture {
    // One mapped column of personnel numbers below `headerRows` header rows.
    void list(const QStringList& numbers, int headerRows = 0, bool mapped = true) {
        ws.options.HeadrLine = headerRows;
        // Row 0 holds the column choices, then come the header rows, then the numbers. With 9
        // numbers and 1 header row that is 11 rows, and the first number lands in row 2.
        ws.table.resize(2, int(numbers.size()) + headerRows + 1);
        ws.table.setCell(0, 0, ws.catalogue.text(FieldCatalogue::LastName));
        ws.table.setCell(
            1, 0, ws.catalogue.text(mapped ? FieldCatalogue::TabNumber : FieldCatalogue::kNotSet));
        for (int h = 1; h <= headerRows; ++h)
            ws.table.setCell(1, h, u"12345"_s); // a header cell is never read
        for (int i = 0; i < numbers.size(); ++i)
            ws.table.setCell(1, headerRows + 1 + i, numbers[i]);
    }
    QString logFile() const { return dir.file(u"10_00_00_15_03_2024_Log_DeleteEmp.txt"_s); }
    // Gives an empty list when the file cannot be opened, so a caller that takes the first or last
    // line must check for that first.
    QStringList logFileLines() const {
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = Windows1251::decode(f.readAll()).split(u"\r\n"_s);
        // The file's closing line break leaves an empty piece after the split. Just that one is
        // dropped, so an extra blank line at the end would still show up in a comparison.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

// The nine cells come down to three numbers: 00123 becomes 123, 0777 repeats 777, and 0, abc,
// 12ab, 4294967296 and the empty cell are refused. Of ten employees the removed one is not loaded,
// which leaves nine. Three of them are in the list and one has no number, so five become
// candidates. Numbers from the database are compared as stored, which is why 00123 there does not
// match 123.
TEST_F(AbsentFromListRun, EmployeesMissingFromTheListBecomeCandidates) {
    employee(1, u"Алов"_s, u"123"_s);                         // 00123 in the list
    employee(2, u"Бурин"_s, u"00123"_s);                      // stored with zeros: never matches
    employee(3, u"Вязов"_s, u"-5"_s);                         // -5 in the list
    employee(4, u"Гусев"_s, u"4294967296"_s);                 // too big in the list: ignored
    employee(5, u"Дронов"_s, QString());                      // no number: never a candidate
    employee(6, u"Ершов"_s, u"555"_s, kAccounts, 1);          // removed
    employee(7, u"Жуков"_s, u"556"_s, kAccounts, 0, 1);       // blocked: still a candidate
    employee(8, u"Зотов"_s, u"777"_s, kPayroll);              // listed twice
    employee(9, u"Ильин"_s, u"900"_s, QString());             // no group
    employee(10, u"Котов"_s, u"901"_s, kStore, 0, 0, {}, {}); // names but the last one
    list({u"00123"_s, u"0"_s, u"abc"_s, u"12ab"_s, u"-5"_s, u"4294967296"_s, u"777"_s, u"0777"_s,
          QString()},
         1);

    AbsentFromList::run(ws);

    EXPECT_EQ(rows(),
              (QStringList{
                  u"|Бурин|Имя|Отчество|00123|Бухгалтерия|"_s + braced(2) + u"||mark"_s,
                  u"|Гусев|Имя|Отчество|4294967296|Бухгалтерия|"_s + braced(4) + u"||mark"_s,
                  u"|Жуков|Имя|Отчество|556|Бухгалтерия|"_s + braced(7) + u"||mark"_s,
                  u"|Ильин|Имя|Отчество|900||"_s + braced(9) + u"||mark"_s,
                  u"|Котов|||901|Склад|"_s + braced(10) + u"||mark"_s,
              }));
    const QStringList& log = ws.log.lines();
    // Stops the test on a wrong count, since the indexes below would otherwise run past the end of
    // the log.
    ASSERT_EQ(log.size(), 12) << logText().toStdString();
    EXPECT_EQ(log[0], u"Загрузка списка табельных номеров 15.03.2024 10:00:00"_s);
    EXPECT_EQ(log[1], u"Загруженно: 3 | 15.03.2024 10:00:00"_s); // 123, -5, 777
    EXPECT_EQ(log[2], OperationLog::RunSeparator);
    EXPECT_EQ(log[3], u"Анализ БД 15.03.2024 10:00:00"_s);
    EXPECT_EQ(log[4], u"Загруженно из БД записей для анализа: 9 15.03.2024 10:00:00"_s);
    EXPECT_EQ(log[5], u"Добавленно на удаление: 5 | 15.03.2024 10:00:00"_s);
    EXPECT_EQ(log.mid(6, 3), (QStringList{OperationLog::RunSeparator, u"Анализ завершен"_s,
                                          OperationLog::RunSeparator}));
    EXPECT_EQ(log[9], OperationLog::RunSeparator);
    EXPECT_EQ(log[10], u"Лог сохранен в файл "_s + logFile());
    EXPECT_EQ(log[11], OperationLog::RunSeparator);
    // The file holds the pane as it was before the lines about the file itself.
    EXPECT_EQ(logFileLines(), log.mid(0, 9));
    EXPECT_EQ(ws.candidates.total(), u"5"_s);
    EXPECT_EQ(ports.window.candidateShows, QList<bool>{true});
    EXPECT_EQ(ports.progress.values.last(), 0);
    // Employee 7 was stored as blocked, so a count of 1 means that the run blocked none of the
    // candidates.
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE IsLocked = 1"_s), 1)
        << "the analysis changes nothing";
}

// Choice 0 takes in everybody, also those without a group. A root group covers itself and its
// direct children but not deeper levels: choice 2 finds the office and the accounts below it,
// while the employee in payroll, one level further down, stays out.
TEST_F(AbsentFromListRun, ScopeFollowsTheRootGroupChoice) {
    employee(1, u"Алов"_s, u"1"_s, kOffice);
    employee(2, u"Бурин"_s, u"2"_s, kAccounts);
    employee(3, u"Вязов"_s, u"3"_s, kPayroll); // a grandchild of the office
    employee(4, u"Гусев"_s, u"4"_s, kStore);
    employee(5, u"Дронов"_s, u"5"_s, QString());
    const struct {
        int choice;
        QStringList candidates;
    } cases[] = {
        {0, {u"Алов"_s, u"Бурин"_s, u"Вязов"_s, u"Гусев"_s, u"Дронов"_s}},
        {1, {}}, // "-- Создать новую --": no group has that id
        {2, {u"Алов"_s, u"Бурин"_s}},
        {3, {u"Гусев"_s}},
    };
    for (const auto& c : cases) {
        ws.options.ParentGr.current = c.choice;
        // The port keeps adding to this list, so it is emptied for each case. The candidates need
        // no such step, because each run starts them afresh.
        ports.window.candidateShows.clear();
        // Nobody has the number 99, so whoever is in scope becomes a candidate and the result
        // shows the scope alone.
        list({u"99"_s});
        AbsentFromList::run(ws);
        EXPECT_EQ(lastNames(), c.candidates) << c.choice;
        EXPECT_EQ(ports.window.candidateShows.size(), c.candidates.isEmpty() ? 0 : 1) << c.choice;
        EXPECT_TRUE(QFile::exists(logFile())) << c.choice;
    }
}

// An unmapped column does not stop the run. The set of numbers stays empty, so even the employee
// whose number 1 stands in the table becomes a candidate; the one without a number still does not.
TEST_F(AbsentFromListRun, WithoutAMappedColumnEveryNumberedEmployeeIsACandidate) {
    employee(1, u"Алов"_s, u"1"_s);
    employee(2, u"Бурин"_s, QString());
    list({u"1"_s}, 0, false);
    AbsentFromList::run(ws);
    EXPECT_EQ(lastNames(), QStringList{u"Алов"_s});
    EXPECT_TRUE(logged(u"Загруженно: 0 | 15.03.2024 10:00:00"_s));
}

TEST_F(AbsentFromListRun, TheFirstColumnSelectingTheNumberIsRead) {
    employee(1, u"Алов"_s, u"1"_s);
    employee(2, u"Бурин"_s, u"2"_s);
    employee(3, u"Вязов"_s, u"3"_s);
    // Column 0 and column 2 both select "Табельный номер": only column 0 counts.
    ws.options.HeadrLine = 0;
    // Column 0 supplies 1 and 2, which makes the loaded count 2. The 3 in the last column is not
    // read, so the employee with that number is the one reported.
    ws.table.resize(3, 3);
    ws.table.setCell(0, 0, ws.catalogue.text(FieldCatalogue::TabNumber));
    ws.table.setCell(1, 0, ws.catalogue.text(FieldCatalogue::LastName));
    ws.table.setCell(2, 0, ws.catalogue.text(FieldCatalogue::TabNumber));
    ws.table.setCell(0, 1, u"1"_s);
    ws.table.setCell(0, 2, u"2"_s);
    ws.table.setCell(2, 1, u"3"_s);
    AbsentFromList::run(ws);
    EXPECT_EQ(lastNames(), QStringList{u"Вязов"_s});
    EXPECT_TRUE(logged(u"Загруженно: 2 | 15.03.2024 10:00:00"_s)) << logText().toStdString();
}

TEST_F(AbsentFromListRun, AnExistingLogFileIsReplacedAndNoWindowWithoutCandidates) {
    // Longer than the log that replaces it: if the file were not cut to length, the rest of the
    // x's would follow the new text and the last line would not be the separator.
    dir.write(u"10_00_00_15_03_2024_Log_DeleteEmp.txt"_s, QByteArray(5000, 'x'));
    employee(1, u"Алов"_s, u"1"_s);
    list({u"1"_s});
    // The run must clear the pane before its first line. Otherwise this old line would open the
    // saved file.
    ws.log.add(u"старая строка"_s);
    AbsentFromList::run(ws);
    EXPECT_TRUE(ws.candidates.rows().isEmpty());
    EXPECT_TRUE(ports.window.candidateShows.isEmpty());
    EXPECT_EQ(ws.candidates.total(), u"0"_s);
    const QStringList lines = logFileLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), u"Загрузка списка табельных номеров 15.03.2024 10:00:00"_s);
    EXPECT_EQ(lines.last(), OperationLog::RunSeparator);
}

TEST_F(AbsentFromListRun, UnattendedRunsNeverShowTheWindow) {
    employee(1, u"Алов"_s, u"1"_s);
    list({u"2"_s});
    // Unattended mode holds back the window alone; the candidate is still collected.
    ws.state.AutoMode = true;
    AbsentFromList::run(ws);
    EXPECT_EQ(lastNames(), QStringList{u"Алов"_s});
    EXPECT_TRUE(ports.window.candidateShows.isEmpty());
}

// Events are processed once per list row and once per database record. A stop at call 2 leaves one
// number loaded, and as the flag stays set, the second loop ends before its first candidate, which
// gives two stop lines. With three rows, call 7 is the fourth record: three numbers and three
// candidates stand, with one stop line.
TEST_F(AbsentFromListRun, AStopEndsBothLoopsAndTheRunStillReports) {
    for (int i = 1; i <= 5; ++i)
        employee(i, u"Сотрудник%1"_s.arg(i), QString::number(100 + i));
    const struct {
        int stopAt; // processEvents call that presses the stop
        int stops;  // "Процесс прерван" lines
        QString loaded;
        int candidates;
    } cases[] = {
        {2, 2, u"Загруженно: 1 | 15.03.2024 10:00:00"_s, 0},     // in the list: both loops end
        {4 + 3, 1, u"Загруженно: 3 | 15.03.2024 10:00:00"_s, 3}, // at the 4th record
    };
    for (const auto& c : cases) {
        list({u"1"_s, u"2"_s, u"3"_s});
        // The hook compares against this running count, so it has to start again from zero for
        // each case.
        ports.pump.processed = 0;
        ws.state.StopRequested = true; // cleared when the run starts
        ports.pump.onProcess = [this, stopAt = c.stopAt](int n) {
            if (n == stopAt)
                ws.state.StopRequested = true;
        };
        AbsentFromList::run(ws);
        // The count holds for one run because the log is cleared at the start of each; otherwise
        // the second case would also see the two lines of the first.
        EXPECT_EQ(ws.log.lines().count(u"Процесс прерван"_s), c.stops) << logText().toStdString();
        EXPECT_TRUE(logged(c.loaded)) << logText().toStdString();
        EXPECT_EQ(int(ws.candidates.rows().size()), c.candidates);
        EXPECT_TRUE(logged(u"Анализ завершен"_s));
        EXPECT_TRUE(QFile::exists(logFile()));
    }
}

TEST_F(AbsentFromListRun, AStopStillShowsTheRowOrRecordItEndsAt) {
    for (int i = 1; i <= 5; ++i)
        employee(i, u"Сотрудник%1"_s.arg(i), QString::number(100 + i));
    list({u"1"_s, u"2"_s, u"3"_s});
    // Both loops show a position before they look at the stop request.
    const struct {
        int stopAt; // processEvents call that presses the stop
        QList<int> values;
    } cases[] = {
        {2, {1, 2, 1, 0}},                 // at row 2 of the list; the analysis ends at once
        {4 + 3, {1, 2, 3, 1, 2, 3, 4, 0}}, // at the 4th record
    };
    for (const auto& c : cases) {
        ports.pump.processed = 0;
        ports.progress.values.clear();
        ports.pump.onProcess = [this, stopAt = c.stopAt](int n) {
            if (n == stopAt)
                ws.state.StopRequested = true;
        };
        AbsentFromList::run(ws);
        EXPECT_EQ(ports.progress.values, c.values) << c.stopAt;
        EXPECT_EQ(ports.progress.maximum, 5);
    }
}

TEST_F(AbsentFromListRun, ADatabaseErrorIsShownAndNothingIsSaved) {
    list({u"1"_s});
    // Dropped after the fixture has connected, so the failure comes from a query in the middle of
    // the run. It must surface as one dialog, and the run must end before its closing lines and
    // the log file are written.
    sandbox.exec(u"DROP TABLE EmployeeGroup"_s);
    AbsentFromList::run(ws);
    ASSERT_EQ(ports.dialogs.errors.size(), 1);
    EXPECT_TRUE(ports.dialogs.errors[0].contains(u"EmployeeGroup"_s))
        << ports.dialogs.errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(logFile()));
    EXPECT_FALSE(logged(u"Анализ завершен"_s));
}

TEST_F(AbsentFromListRun, WithoutADatabaseTheRunEndsSilently) {
    list({u"1"_s});
    ws.db.close();
    ws.log.add(u"прежняя строка"_s);
    ws.candidates.AddCandidateRow({}, u"Прежний"_s, {}, {}, {}, {}, {}, {});
    int connects = 0;
    // The replacement counts the request but opens nothing. The run asks once, finds the database
    // still closed and leaves before it clears the log or the candidates, so both old entries
    // below survive.
    ws.commands.connectDatabase = [&connects] { ++connects; };
    AbsentFromList::run(ws);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(ws.log.lines(), QStringList{u"прежняя строка"_s});
    EXPECT_EQ(lastNames(), QStringList{u"Прежний"_s});
    EXPECT_TRUE(ports.dialogs.errors.isEmpty());
}

} // namespace
