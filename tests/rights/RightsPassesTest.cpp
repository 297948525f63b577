// The six service commands of the rights window against the sandbox service.
#include "RightsTestSupport.h"
#include "commands/CandidateCommands.h"
#include "rights/RightsAdministration.h"
#include "service/SecurityHeader.h"
#include "shell/Clock.h"
#include "shell/OperationLog.h"
#include "support/Windows1251.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// These ids sort as kA, kB, kC, and the queries that read flags in _id order rely on that to tell
// which employee a value belongs to.
const QString kA = u"A0000000-0000-0000-0000-000000000001"_s;
const QString kB = u"A0000000-0000-0000-0000-000000000002"_s;
const QString kC = u"A0000000-0000-0000-0000-000000000003"_s;
// No test inserts a row under this id, so a service call that names it fails. That gives a pass
// one bad entry between good ones.
const QString kUnknown = u"A0000000-0000-0000-0000-0000000000FF"_s;
// The tests compare this end date as text, so a pass that parsed it and wrote it out in another
// form or time zone would show up as a difference.
const QString kKeptEnd = u"2031-03-01T08:00:00.000+03:00"_s;

using Rights = RightsFixture;

// The frame: start and end lines, lists and comment emptied, connection status shown,
// the stop wait and the connection's wait made.
void expectFrame(Rights& t, const QString& start, const QString& end) {
    const QStringList& log = t.ws.rights.logLines();
    // Start and end are separate lines, so a finished pass leaves at least two. The fatal check
    // also keeps first() and last() off an empty list. It leaves only this helper, and the calling
    // test goes on.
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.first().startsWith(start)) << log.first().toStdString();
    EXPECT_TRUE(log.last().startsWith(end)) << log.last().toStdString();
    EXPECT_TRUE(t.ws.rights.entries().isEmpty());
    EXPECT_TRUE(t.ws.rights.levels().isEmpty());
    EXPECT_TRUE(t.ws.rights.comment().isEmpty());
    // Passes on kA say most here: the check proves that the listing was undone only if the test
    // had added kA through entry().
    EXPECT_FALSE(t.ws.rights.isListed(braced(kA)));
    EXPECT_FALSE(t.ws.state.StopRequested);
    EXPECT_EQ(t.ws.options.ServiceStatusText, u"Версия БД 3.2.15"_s);
    // The waits add up across passes, so a test that runs several must set waitedMs back to 0
    // before each one.
    EXPECT_EQ(t.ports.pump.waitedMs, 1000 + 500);
    EXPECT_EQ(t.ws.rights.progressMaximum(), 0);
}

// An assign pass rewrites the employee's whole level list. kFull is owned but not ticked and must
// keep its date, kOffice is owned and ticked and must lose its old date, and kStore is ticked only
// and must be added. The loop covers both states of the end date picker.
TEST_F(Rights, AssignKeepsOtherEndDatesAndSetsTheTickedOnes) {
    const QDateTime end(QDate::currentDate().addDays(30), QTime(18, 30, 0));
    for (const bool pickerOn : {false, true}) {
        SCOPED_TRACE(pickerOn);
        // Both turns use the same database. Without the clean-up the second would start from the
        // levels written by the first and insert kA again.
        sandbox.exec(u"DELETE FROM EmployeeAcsAccessLevel"_s);
        sandbox.exec(u"DELETE FROM EMPLOYEE"_s);
        employee(kA, u"Петров"_s, u"1"_s);
        ownLevel(kA, kFull, kKeptEnd);
        ownLevel(kA, kOffice, u"2030-01-01T00:00:00.000+03:00"_s);
        entry(kA, u"Петров"_s);
        tick({kOffice, kStore});
        ws.rights.resetEndDate(QDateTime::currentDateTime());
        ws.rights.setEndDate(end);
        ws.rights.setEndDateOn(pickerOn);
        ws.rights.setComment(u"приказ 7"_s);
        // expectFrame compares the exact sum of 1500, and without this reset the second turn would
        // reach 3000.
        ports.pump.waitedMs = 0;

        RightsAdministration::assignLevels(ws);

        // With the picker off a ticked level is stored without an end date, which levelsOf shows
        // as "-". The 2030 date of kOffice therefore goes in both turns: it becomes "-" in the
        // first and the picked date in the second.
        const QString ticked = pickerOn ? serviceDateTime(end) : u"-"_s;
        EXPECT_EQ(levelsOf(kA), kFull + u'=' + kKeptEnd + u';' + kOffice + u'=' + ticked + u';' +
                                    kStore + u'=' + ticked);
        EXPECT_EQ(sandbox.scalar(u"SELECT Comment FROM EMPLOYEE"_s), u"приказ 7"_s);
        expectFrame(*this, u"Старт обработки сотрудников "_s,
                    u"Окончание процесса внесения изменнеий "_s);
    }
    // The ticked level goes out in the database form, the kept one as the service gave it.
    const QByteArray last = requests().last();
    EXPECT_TRUE(last.contains("<y:m_Item1>{" + kStore.toUtf8() + "}</y:m_Item1>"));
    EXPECT_TRUE(last.contains("<y:m_Item1>" + kFull.toUtf8() + "</y:m_Item1>"));
}

TEST_F(Rights, AssignReadsTheOwnLevelsFirstAndAppendsTheComment) {
    employee(kA, u"Петров"_s, u"1"_s);
    sandbox.exec(u"UPDATE EMPLOYEE SET Comment = 'был' WHERE _id = '%1'"_s.arg(kA));
    entry(kA, u"Петров"_s);
    tick({kOffice});
    ws.rights.setComment(u"стал"_s);
    RightsAdministration::assignLevels(ws);
    EXPECT_EQ(calls("GetAccessLevelsByEmployeeID"), 1);
    EXPECT_EQ(calls("AddAccessLevelsToEmployeeWithPeriod"), 1);
    // All own levels on one page, in the employee's id as listed.
    QByteArray asked;
    for (const QByteArray& r : requests())
        if (r.contains("<GetAccessLevelsByEmployeeID "))
            asked = r;
    for (const QByteArray& part :
         {"<employeeID>{" + kA.toUtf8() + "}</employeeID>",
          QByteArray("<pageNumber>0</pageNumber>"), QByteArray("<pageSize>-1</pageSize>"),
          QByteArray("<sortedColumn>None</sortedColumn>"),
          QByteArray("<sortOrder>None</sortOrder>"),
          QByteArray("<accessLevelsOwner>Self</accessLevelsOwner>")})
        EXPECT_TRUE(asked.contains(part)) << part.constData();
    EXPECT_EQ(sandbox.scalar(u"SELECT Comment FROM EMPLOYEE"_s), u"был\r\nстал"_s);
    EXPECT_EQ(ws.rights.logLines().mid(1, 4),
              (QStringList{u"Присвоены УД Петров Имя Отчество"_s, OperationLog::RunSeparator,
                           u"Изменено сотрудников: 1"_s, OperationLog::RunSeparator}))
        << windowLog().toStdString();
}

// An empty result is not the same as nothing to do. The write call replaces the whole list, so the
// level disappears only if the call goes out with no items in it. Skipping the call, as assign
// does for an employee without levels, would leave kOffice in place.
TEST_F(Rights, RemovingTheOnlyLevelSendsAnEmptyList) {
    employee(kA, u"Петров"_s, u"1"_s);
    ownLevel(kA, kOffice);
    entry(kA, u"Петров"_s);
    tick({kOffice});
    RightsAdministration::removeSelectedLevels(ws);
    EXPECT_EQ(levelsOf(kA), QString());
    EXPECT_EQ(calls("AddAccessLevelsToEmployeeWithPeriod"), 1);
    const QByteArray sent = requests().last();
    // The match includes the closing tag directly after the opening one, so a single leftover item
    // inside the list would fail it.
    EXPECT_TRUE(sent.contains("<accessLevelInfo xmlns:y=\"" +
                              ServiceConfig()[NsRole::System].toUtf8() + "\"></accessLevelInfo>"))
        << sent.constData();
    expectFrame(*this, u"Старт обработки сотрудников "_s,
                u"Окончание процесса внесения изменнеий "_s);
}

// Removal works by sending back what remains. The two kept levels have end dates in different
// notations, one with milliseconds and an offset and one with a plain Z, and both must return
// character for character. Converting them to local time or adding milliseconds would fail the
// comparison.
TEST_F(Rights, RemoveSelectedKeepsTheOthersAsReceived) {
    employee(kA, u"Петров"_s, u"1"_s);
    ownLevel(kA, kFull, kKeptEnd);
    ownLevel(kA, kOffice);
    ownLevel(kA, kStore, u"2029-01-01T00:00:00Z"_s);
    entry(kA, u"Петров"_s);
    tick({kOffice});
    RightsAdministration::removeSelectedLevels(ws);
    EXPECT_EQ(levelsOf(kA), kFull + u'=' + kKeptEnd + u';' + kStore + u"=2029-01-01T00:00:00Z"_s);
}

TEST_F(Rights, RemoveAllAsksFirstAndCancelDoesNothing) {
    employee(kA, u"Петров"_s, u"1"_s);
    ownLevel(kA, kOffice);
    ownLevel(kA, kFull);
    entry(kA, u"Петров"_s);
    tick({});
    ws.rights.log(u"прежняя строка"_s);

    ports.dialogs.confirmations = {false};
    RightsAdministration::removeAllLevels(ws);
    const QString question = u"Подтвердите удаление всех уровней доступа у сотрудников: 1?"_s;
    EXPECT_EQ(ports.dialogs.questions, QStringList{question});
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(ports.pump.waitedMs, 0);
    EXPECT_EQ(ws.rights.entries().size(), 1);
    EXPECT_EQ(ws.rights.levels().size(), 3);
    EXPECT_EQ(ws.rights.logLines(),
              (QStringList{u"прежняя строка"_s, u"Отменено оператором: "_s + question}));
    EXPECT_EQ(levelsOf(kA).count(u';'), 1);

    ports.dialogs.confirmations = {true};
    RightsAdministration::removeAllLevels(ws);
    EXPECT_EQ(levelsOf(kA), QString());
    expectFrame(*this, u"Старт удаления УД "_s, u"Окончание процесса удвления УД "_s);
}

TEST_F(Rights, EveryLevelCommandRemovesInheritance) {
    const struct {
        const char* name;
        void (*run)(Workspace&);
    } commands[] = {{"assign", RightsAdministration::assignLevels},
                    {"remove selected", RightsAdministration::removeSelectedLevels},
                    {"remove all", RightsAdministration::removeAllLevels}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        sandbox.exec(u"DELETE FROM EMPLOYEE"_s);
        employee(kA, u"Петров"_s, u"1"_s, true);
        employee(kB, u"Сидоров"_s, u"2"_s, false);
        entry(kA, u"Петров"_s);
        entry(kB, u"Сидоров"_s);
        tick({kOffice});
        ports.dialogs.confirmations = {true};
        c.run(ws);
        EXPECT_EQ(sandbox.scalar(u"SELECT sum(IsAccessLevelsInherited) FROM EMPLOYEE"_s), u"0"_s);
        EXPECT_EQ(ws.rights.logLines().filter(u"Снято наследование"_s),
                  QStringList{u"Снято наследование УД группы для Петров Имя Отчество"_s});
        EXPECT_EQ(calls("SetUseEmployeeParentAccessLevel"), 1);
        const QList<QByteArray> sent = requests();
        for (const QByteArray& r : sent) {
            if (r.contains("<SetUseEmployeeParentAccessLevel ")) {
                EXPECT_TRUE(r.contains("<isUseParentAccessLevel>false</isUseParentAccessLevel>"
                                       "<partOfCreateOperation>false</partOfCreateOperation>"));
            }
        }
        QFile::remove(recordFile);
    }
}

TEST_F(Rights, ALevelMarkedRemovedIsNeverSentBack) {
    employee(kA, u"Петров"_s, u"1"_s);
    ownLevel(kA, kFull);
    ownLevel(kA, kStore);
    sandbox.exec(u"UPDATE AcsAccessLevel SET IsRemoved = 1 WHERE _id = '%1'"_s.arg(kStore));
    for (void (*run)(Workspace&) :
         {RightsAdministration::assignLevels, RightsAdministration::removeSelectedLevels}) {
        entry(kA, u"Петров"_s);
        tick({kOffice});
        run(ws);
        const QByteArray sent = requests().last();
        EXPECT_TRUE(sent.contains("<AddAccessLevelsToEmployeeWithPeriod "));
        EXPECT_TRUE(sent.contains(kFull.toUtf8()));
        EXPECT_FALSE(sent.contains(kStore.toUtf8()));
    }
}

TEST_F(Rights, BlockingSendsEveryMarkedEntryInOneCall) {
    constexpr int kCount = 5000;
    // One recursive statement creates all the rows. substr with -12 keeps the last twelve
    // characters, so 7 becomes 000000000007 and 5000 becomes 000000005000. The zero-padded arg()
    // that builds the entries below has to give the same ids.
    sandbox.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO EMPLOYEE (_id, LastName, TableNumber, IsLocked) SELECT "
                 "'B0000000-0000-0000-0000-' || substr('00000000000' || i, -12), 'Ф' || i, i, 0 "
                 "FROM n"_s.arg(kCount));
    const struct {
        void (*run)(Workspace&);
        const char* locked;
        QString start, changed;
    } cases[] = {{RightsAdministration::blockEmployees, "5000", u"Старт блокировки сотрудников "_s,
                  u"Заблокирован Ф Имя Отчество"_s},
                 {RightsAdministration::unblockEmployees, "0",
                  u"Старт разблокировки сотрудников "_s, u"Разблокирован Ф Имя Отчество"_s}};
    // The order of the cases matters: unblocking starts from the 5000 locked rows that blocking
    // left, so its sum of 0 proves a change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked);
        // The loop runs one past kCount, which gives 5001 entries. The extra one sits at index
        // 5000, since entries count from 0, and it is the one unmarked below. The 5000 guids in
        // the call show that it was left out.
        for (int i = 1; i <= kCount + 1; ++i)
            entry(u"B0000000-0000-0000-0000-%1"_s.arg(i, 12, 10, QChar(u'0')), u"Ф"_s);
        ws.rights.setMarked(kCount, false); // the last one, which does not exist
        ports.pump.waitedMs = 0;
        // The record grows over both cases, so each one looks only at the requests added after
        // this point.
        const int before = int(requests().size());
        c.run(ws);
        const QList<QByteArray> sent = requests().mid(before);
        ASSERT_EQ(sent.size(), 2); // the version probe and one call
        EXPECT_EQ(sent[1].count("<r:guid>"), kCount);
        EXPECT_EQ(sandbox.scalar(u"SELECT sum(IsLocked) FROM EMPLOYEE"_s),
                  QString::fromLatin1(c.locked));
        expectFrame(*this, c.start, u"Окончание процесса внесения изменнеий "_s);
        // A line per employee changed, then the count.
        const QStringList& log = ws.rights.logLines();
        // One start line, 5000 employee lines, three lines for separator, count and separator, and
        // one end line make 5005. Index 0 is the start line, so log[5000] is the last employee and
        // log[5002] the count.
        EXPECT_EQ(log.size(), 1 + kCount + 3 + 1);
        // The name comes from the list entry, "Ф", and not from the database row, where this
        // employee is called "Ф5000".
        EXPECT_EQ(log[kCount], c.changed);
        EXPECT_EQ(log[kCount + 2], u"Изменено сотрудников: %1"_s.arg(kCount));
    }
}

// The unknown employee stands in the middle, so the entry after it shows whether a pass survives a
// failure. Commands that call the service per employee count one error. The lock commands lose all
// three entries with their single call, yet still log the failure once.
TEST_F(Rights, FailedCallsAreLoggedAndThePassGoesOn) {
    employee(kA, u"Петров"_s, u"1"_s);
    employee(kC, u"Козлов"_s, u"3"_s);
    // The lock commands send one call: its failure fails every entry.
    const struct {
        const char* name;
        void (*run)(Workspace&);
        QString failure;
        int failedEntries;
    } cases[] = {
        {"assign", RightsAdministration::assignLevels,
         u"Ошибка присвоения УД для Неизвестный Имя Отчество"_s, 1},
        {"remove all", RightsAdministration::removeAllLevels,
         u"Ошибка присвоения УД для Неизвестный Имя Отчество"_s, 1},
        {"remove employees", RightsAdministration::removeEmployees,
         u"Ошибка удвления Неизвестный Имя Отчество"_s, 1},
        {"block", RightsAdministration::blockEmployees, u"Ошибка операции блокировки"_s, 3},
        {"unblock", RightsAdministration::unblockEmployees, u"Ошибка операции разблокировки"_s, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass empties the entries and the levels, even one with failures, so both are filled
        // again for every case.
        entry(kA, u"Петров"_s);
        entry(kUnknown, u"Неизвестный"_s);
        entry(kC, u"Козлов"_s);
        tick({kOffice});
        ports.dialogs.confirmations = {true};
        // Failures also go to standard error. It is captured to check that the message arrives
        // there and that the password does not.
        testing::internal::CaptureStderr();
        c.run(ws);
        const std::string err = testing::internal::GetCapturedStderr();
        const QStringList& log = ws.rights.logLines();
        EXPECT_EQ(log.filter(c.failure).size(), 1) << windowLog().toStdString();
        EXPECT_TRUE(log.contains(u"Ошибок: %1"_s.arg(c.failedEntries)))
            << windowLog().toStdString();
        EXPECT_EQ(err.find(kPassword.toStdString()), std::string::npos);
        EXPECT_NE(err.find(c.failure.toStdString()), std::string::npos) << err;
        EXPECT_TRUE(ws.rights.entries().isEmpty());
    }
    // The entries after the failing one were processed.
    EXPECT_EQ(levelsOf(kC), QString());
    EXPECT_EQ(sandbox.scalar(u"SELECT IsRemoved FROM EMPLOYEE WHERE _id = '%1'"_s.arg(kC)), u"1"_s);
}

// A wrong password is covered here as well as the empty fields. In each case the commands have to
// stop before the pass proper, with one error dialog per run.
TEST_F(Rights, EmptyServerFieldsAreRefusedBeforeAnyCall) {
    // The dialog text is compared as a beginning only, because in the last case the reason given
    // by the service follows it.
    const struct {
        QString url, login, pass, dialog;
    } cases[] = {
        {{}, u"admin"_s, kPassword, u"Адрес сервера KX не может быть пустым"_s},
        {ws.options.ServerURL, {}, kPassword, u"Логин пользователя KX не может быть пустым"_s},
        // The refusal keeps the system's text and adds the service's reason.
        {ws.options.ServerURL, u"admin"_s, u"wrong"_s,
         u"Ошибка подключения к серверу KX\r\nПроверьте правильность данных для подключения"
         u"\r\nПричина: "_s},
    };
    // The lists are filled once for all nine runs. That works only because a refused command
    // leaves them alone, which the checks at the end of each turn confirm.
    employee(kA, u"Петров"_s, u"1"_s);
    entry(kA, u"Петров"_s);
    tick({kOffice});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog.toStdString());
        ws.options.ServerURL = c.url;
        ws.options.Login = c.login;
        ws.options.Pass = c.pass;
        ports.dialogs.errors.clear();
        const int before = int(requests().size());
        for (void (*run)(Workspace&) :
             {RightsAdministration::assignLevels, RightsAdministration::blockEmployees,
              RightsAdministration::removeEmployees}) {
            ports.dialogs.confirmations = {true};
            run(ws);
        }
        ASSERT_EQ(ports.dialogs.errors.size(), 3);
        for (const QString& error : ports.dialogs.errors) {
            EXPECT_TRUE(error.startsWith(c.dialog)) << error.toStdString();
            EXPECT_FALSE(error.contains(kPassword));
        }
        // The refused probes of the wrong password are not recorded by the service either.
        EXPECT_EQ(int(requests().size()) - before, 0);
        EXPECT_EQ(ws.rights.entries().size(), 1);
        EXPECT_EQ(ws.rights.levels().size(), 3);
        EXPECT_TRUE(ws.rights.logLines().isEmpty());
        // A refusal must also take back the running state, or the window would go on behaving as
        // if a pass were under way.
        EXPECT_FALSE(ws.rights.passRunning());
    }
}

TEST_F(Rights, RemoveEmployeesAsksFirst) {
    employee(kA, u"Петров"_s, u"1"_s);
    employee(kB, u"Сидоров"_s, u"2"_s);
    entry(kA, u"Петров"_s);
    entry(kB, u"Сидоров"_s);
    // Only marked entries count: two are listed, the question speaks of 1, and after the confirmed
    // run only kA carries the removed flag.
    ws.rights.setMarked(1, false);
    ports.dialogs.confirmations = {false};
    RightsAdministration::removeEmployees(ws);
    EXPECT_EQ(ports.dialogs.questions, QStringList{u"Удалить сотрудников: 1?"_s});
    EXPECT_TRUE(requests().isEmpty());
    ports.dialogs.confirmations = {true};
    RightsAdministration::removeEmployees(ws);
    // The inner query sorts by id before the values are joined, so "1,0" reads as kA removed, kB
    // kept.
    EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(IsRemoved) FROM (SELECT IsRemoved FROM "
                             "EMPLOYEE ORDER BY _id)"_s),
              u"1,0"_s);
    expectFrame(*this, u"Старт удаления сотрудников "_s,
                u"Окончание процесса удвления сотрудников "_s);
}

TEST_F(Rights, StopEndsThePassBeforeTheNextEntryWithItsClosingSteps) {
    for (const QString& id : {kA, kB, kC})
        employee(id, u"Ф"_s, u"1"_s, true);
    entry(kA, u"А"_s);
    entry(kB, u"Б"_s);
    entry(kC, u"В"_s);
    tick({kOffice});
    int entriesSeen = 0;
    // The pass pumps once after the connection's wait and once per entry.
    ports.pump.onProcess = [&](int) {
        if (ws.rights.logLines().size() >= 1 && ++entriesSeen == 2)
            RightsAdministration::stop(ws);
    };
    RightsAdministration::assignLevels(ws);
    EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(IsAccessLevelsInherited) FROM (SELECT "
                             "IsAccessLevelsInherited FROM EMPLOYEE ORDER BY _id)"_s),
              u"0,0,1"_s);
    EXPECT_TRUE(ws.rights.logLines().last().startsWith(u"Окончание процесса внесения"_s));
    EXPECT_TRUE(ws.rights.entries().isEmpty());
    EXPECT_FALSE(ws.state.StopRequested);
}

// Created stays at the command's start; Expires moves once per entry, before its first call.
TEST_F(Rights, HeaderExpiresIsRefreshedPerEntry) {
    employee(kA, u"Петров"_s, u"1"_s);
    employee(kB, u"Сидоров"_s, u"2"_s);
    entry(kA, u"Петров"_s);
    entry(kB, u"Сидоров"_s);
    tick({kOffice});
    const QDateTime start = QDateTime::currentDateTime();
    int ticks = 0;
    // Each reading of the clock moves it on by a second, so two equal times in the requests can
    // only come from one shared reading.
    Clock::setSource([&] { return start.addSecs(++ticks); });
    RightsAdministration::assignLevels(ws);
    // The source refers to local variables and has to go before they do. It is taken out ahead of
    // the fatal check below, which could leave the test early.
    Clock::setSource({});

    static const QRegularExpression created(u"Created>([^<]+)<"_s), expires(u"Expires>([^<]+)<"_s);
    QStringList createdTimes, expiresTimes;
    for (const QByteArray& r : requests()) {
        const QString text = QString::fromUtf8(r);
        createdTimes.append(created.match(text).captured(1));
        expiresTimes.append(expires.match(text).captured(1));
        EXPECT_FALSE(text.contains(kPassword));
    }
    // Probe, then per entry GetAccessLevelsByEmployeeID and AddAccessLevelsToEmployeeWithPeriod.
    ASSERT_EQ(createdTimes.size(), 5);
    // All five requests carry the Created value of the first, so the clock readings made later in
    // the pass did not touch it.
    EXPECT_EQ(createdTimes.filter(createdTimes[0]).size(), 5);
    EXPECT_EQ(expiresTimes[1], expiresTimes[2]);
    EXPECT_EQ(expiresTimes[3], expiresTimes[4]);
    // Comparing the times as strings gives their order in time, because they share one fixed-width
    // format with the largest unit first.
    EXPECT_LT(expiresTimes[0], expiresTimes[1]);
    EXPECT_LT(expiresTimes[2], expiresTimes[3]);
    EXPECT_FALSE(windowLog().contains(kPassword));
}

// The clock moves on 30 s (within the service's allowed skew) once the connection is made:
// every call of the pass carries an Expires taken from the moved clock, the probe the one
// of the start. Each case starts a second later, so that the service takes its probe as a new
// request and not as a replay of the previous case's.
TEST_F(Rights, BlockingAndRemovalExtendTheHeaderBeforeTheirCalls) {
    const struct {
        const char* name;
        void (*run)(Workspace&);
        int calls; // after the probe
    } cases[] = {
        {"block", RightsAdministration::blockEmployees, 1},
        {"unblock", RightsAdministration::unblockEmployees, 1},
        {"remove employees", RightsAdministration::removeEmployees, 2},
    };
    const QDateTime first = QDateTime::currentDateTime();
    QDateTime start, later, clock;
    // The destructor puts the clock back even when a fatal check leaves the test early. The object
    // is declared after the times the source reads, so it is destroyed before them.
    struct ClockReset {
        ~ClockReset() { Clock::setSource({}); }
    } reset;
    Clock::setSource([&] { return clock; });
    // Any pump sets the clock to the later time. Repeated pumps change nothing more, so the
    // expected Expires does not depend on how many there are.
    ports.pump.onProcess = [&](int) { clock = later; };
    static const QRegularExpression created(u"Created>([^<]+)<"_s), expires(u"Expires>([^<]+)<"_s);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start = first.addSecs(index++);
        later = start.addSecs(30);
        employee(kA, u"Петров"_s, u"1"_s);
        employee(kB, u"Сидоров"_s, u"2"_s);
        entry(kA, u"Петров"_s);
        entry(kB, u"Сидоров"_s);
        ports.dialogs.confirmations = {true};
        // The previous case left the clock at its later time, so it has to be set back before the
        // probe goes out.
        clock = start;
        const int before = int(requests().size());
        c.run(ws);
        const QList<QByteArray> sent = requests().mid(before);
        ASSERT_EQ(sent.size(), 1 + c.calls);
        for (int i = 0; i < sent.size(); ++i) {
            const QString text = QString::fromUtf8(sent[i]);
            EXPECT_EQ(created.match(text).captured(1), serviceDateTime(start)) << i;
            // Expires lies 300 s after the clock reading. With a start at 10:00:00 the probe runs
            // out at 10:05:00 and the calls after it at 10:05:30, while Created stays 10:00:00 in
            // all of them.
            EXPECT_EQ(expires.match(text).captured(1),
                      serviceDateTime((i == 0 ? start : later).addSecs(300)))
                << i;
        }
        EXPECT_TRUE(windowLog().contains(u"Изменено сотрудников: 2"_s))
            << windowLog().toStdString();
        // The next case inserts the same two ids again and needs employees that are neither locked
        // nor removed.
        sandbox.exec(u"DELETE FROM EMPLOYEE"_s);
    }
}

} // namespace

namespace {

TEST_F(Rights, EveryPassAsksWithTheMarkedCountAndNoAsItsDefault) {
    const struct {
        void (*run)(Workspace&);
        QString question;
    } cases[] = {
        {RightsAdministration::blockEmployees, u"Заблокировать сотрудников: 2?"_s},
        {RightsAdministration::unblockEmployees, u"Разблокировать сотрудников: 2?"_s},
        {RightsAdministration::removeEmployees, u"Удалить сотрудников: 2?"_s},
        {RightsAdministration::assignLevels, u"Присвоить уровни доступа сотрудникам: 2?"_s},
        {RightsAdministration::removeSelectedLevels, u"Удалить уровни доступа у сотрудников: 2?"_s},
        {RightsAdministration::changeAdditionalField, u"Изменить доп. поле у сотрудников: 2?"_s},
    };
    for (const QString& id : {kA, kB, kC})
        employee(id, u"Ф"_s, u"1"_s);
    for (const QString& id : {kA, kB, kC})
        entry(id, u"Ф"_s);
    ws.rights.setMarked(1, false);
    tick({kOffice});
    ws.options.FieldTermination.add(u"Дата увольнения"_s,
                                    u"{30000000-0000-0000-0000-000000000001}"_s);
    ws.options.FieldTermination.current = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        ports.dialogs.questions.clear();
        ports.dialogs.defaultButtons.clear();
        ports.dialogs.confirmations = {false};
        c.run(ws);
        EXPECT_EQ(ports.dialogs.questions, QStringList{c.question});
        EXPECT_EQ(ports.dialogs.defaultButtons, QList<DefaultButton>{DefaultButton::No});
        // No: nothing sent, nothing waited for, the lists stay.
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_EQ(ports.pump.waitedMs, 0);
        EXPECT_EQ(ws.rights.entries().size(), 3);
        EXPECT_EQ(ws.rights.levels().size(), 3);
        EXPECT_EQ(ws.rights.logLines().constLast(), u"Отменено оператором: "_s + c.question);
    }
}

// A command with nothing to act on says so, asks nothing, sends nothing and keeps the
// lists with their marks and ticks.
TEST_F(Rights, NothingMarkedTickedOrChosenSaysSoAndKeepsTheLists) {
    employee(kA, u"Петров"_s, u"1"_s);
    const struct {
        const char* what;
        void (*run)(Workspace&);
        bool marked;
        QStringList ticked;
        bool fieldChosen;
        QString message;
    } cases[] = {
        {"assign, no level",
         RightsAdministration::assignLevels,
         true,
         {},
         true,
         u"Не выбран ни один уровень доступа"_s},
        {"remove selected, no level",
         RightsAdministration::removeSelectedLevels,
         true,
         {},
         true,
         u"Не выбран ни один уровень доступа"_s},
        {"remove all, nobody",
         RightsAdministration::removeAllLevels,
         false,
         {kOffice},
         true,
         u"Не выбрано ни одного сотрудника"_s},
        {"block, nobody",
         RightsAdministration::blockEmployees,
         false,
         {},
         true,
         u"Не выбрано ни одного сотрудника"_s},
        {"field, nobody",
         RightsAdministration::changeAdditionalField,
         false,
         {},
         true,
         u"Не выбрано ни одного сотрудника"_s},
        {"field, none chosen",
         RightsAdministration::changeAdditionalField,
         true,
         {},
         false,
         u"Не выбрано доп. поле"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ws.rights.clearLog();
        if (ws.rights.entries().isEmpty())
            entry(kA, u"Петров"_s);
        ws.rights.setMarked(0, c.marked);
        tick(c.ticked);
        ws.options.FieldTermination.clear();
        if (c.fieldChosen) {
            ws.options.FieldTermination.add(u"Дата"_s, u"{30000000-0000-0000-0000-000000000001}"_s);
            ws.options.FieldTermination.current = 0;
        }
        ports.dialogs.questions.clear();
        ports.dialogs.errors.clear();
        c.run(ws);
        EXPECT_EQ(ports.dialogs.errors, QStringList{c.message});
        EXPECT_TRUE(ports.dialogs.questions.isEmpty());
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_TRUE(ws.rights.logLines().isEmpty());
        ASSERT_FALSE(ws.rights.entries().isEmpty());
        EXPECT_EQ(ws.rights.entries().constLast().marked, c.marked);
        EXPECT_EQ(ws.rights.tickedIds().size(), c.ticked.size());
    }
}

// Every line of the candidate window's pass and of the rights window's pass reaches the
// day's file once, however often the main log is saved.
TEST_F(Rights, TheDaysLogFileHoldsEveryLineOnce) {
    employee(kA, u"Петров"_s, u"1"_s);
    employee(kB, u"Сидоров"_s, u"2"_s);
    ws.log.add(u"до прохода"_s);
    ws.candidates.AddCandidateRow({}, u"Петров"_s, u"Имя"_s, u"Отчество"_s, u"1"_s, {}, braced(kA),
                                  CandidateList::kBlock);
    ws.candidates.selectAll();
    ws.candidates.configSource = ws.rights.configSource; // the test CA
    CandidateCommands::blockSelected(ws);
    EXPECT_TRUE(ports.dialogs.errors.isEmpty()) << ports.dialogs.errors.join(u'\n').toStdString();
    entry(kB, u"Сидоров"_s);
    RightsAdministration::blockEmployees(ws);
    // The log is saved twice with one new line in between. The second save must add that line
    // without writing the earlier ones again.
    ws.saveLog(OperationLog::DateTag());
    ws.log.add(u"после прохода"_s);
    ws.saveLog(OperationLog::DateTag());

    // The folder helper reads by file name, so the path is cut down to its last part. The file
    // lands in that folder because the fixture made it the program's directory.
    const QString file = QFileInfo(OperationLog::LogFilePath(OperationLog::DateTag())).fileName();
    const QStringList lines = Windows1251::decode(dir.read(file)).split(u"\r\n"_s);
    // Whole lines are compared, so a text that merely occurs inside a longer line is not counted.
    const auto once = [&](const QString& line) { return lines.count(line) == 1; };
    EXPECT_TRUE(once(u"до прохода"_s));
    EXPECT_TRUE(once(u"Заблокирован Петров Имя Отчество"_s));
    EXPECT_TRUE(once(u"Всего заблокировано сотрудников: 1"_s));
    EXPECT_TRUE(once(u"Заблокирован Сидоров Имя Отчество"_s));
    EXPECT_TRUE(once(u"Изменено сотрудников: 1"_s));
    EXPECT_TRUE(once(u"после прохода"_s));
    EXPECT_EQ(lines.filter(u"Старт блокировки сотрудников"_s).size(), 1);
    // Splitting after a closing CR LF leaves one empty piece at the end, and its absence would
    // mean an unfinished last line.
    EXPECT_EQ(lines.last(), QString()) << "every line ends in CR LF";
    EXPECT_EQ(sandbox.scalar(u"SELECT sum(IsLocked) FROM EMPLOYEE"_s), u"2"_s);
}

} // namespace
