// One writing run per database: a run that finds another run holding the database's run
// lock waits for it, then refuses with its line, changes nothing and keeps LastUpdate;
// once the lock is free the next run imports. The preview takes no lock.
#include "KordonixDB/RunLock.h"

#include "ImportFixture.h"
#include "commands/CandidateCommands.h"
#include "import/ImportRun.h"
#include "import/PreviewRun.h"
#include "workspace/WritingRun.h"

#include <QSemaphore>
#include <QThread>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

const QString kRefused = u"Другой перенос в эту базу данных уже выполняется, перенос не выполнен"_s;

struct RunLockTest : ImportFixture {
    KordonixDB::Connection other; // the other run's connection
    void SetUp() override {
        ImportFixture::SetUp();
        ASSERT_TRUE(other.open(sandbox.connectionString()));
        ws.state.RunLockWait = 1;
        table({F::FullName, F::TabNumber, F::GroupPath},
              {{u"Замков Иван Петрович"_s, u"501"_s, u"Склад"_s}});
        ws.state.LastUpdate = u"before"_s;
    }
    int employees() {
        return sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber = '501'"_s);
    }
};

TEST_F(RunLockTest, ARunWaitsForTheOtherRunThenRefusesAndTheNextOneImports) {
    KordonixDB::RunLock held(other);
    ASSERT_EQ(held.take(0), KordonixDB::RunLock::Outcome::Taken);
    ImportRun::run(ws);
    EXPECT_TRUE(logged(kRefused)) << ws.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(employees(), 0);
    EXPECT_EQ(ws.state.LastUpdate, u"before"_s);

    // The preview writes nothing: it does not wait for the lock.
    ws.log.clear();
    PreviewRun::run(ws);
    EXPECT_FALSE(logged(kRefused));

    held.release();
    ws.log.clear();
    ImportRun::run(ws);
    EXPECT_FALSE(logged(kRefused));
    EXPECT_EQ(employees(), 1);
    EXPECT_TRUE(logged(u"Перенесенно новых записей: 1"_s));

    // The run let it go at its end: the other takes it at once.
    EXPECT_EQ(held.take(0), KordonixDB::RunLock::Outcome::Taken);
}

// A run that finds the lock held waits for it: another run that lets it go within the
// wait does not turn this one away.
TEST_F(RunLockTest, ARunWaitsForALockLetGoWithinItsWait) {
    ws.state.RunLockWait = 30;
    QSemaphore taken;
    std::thread holder([&] {
        KordonixDB::Connection c;
        KordonixDB::RunLock held(c);
        if (c.open(sandbox.connectionString()))
            held.take(0);
        taken.release();
        QThread::msleep(300); // the run below is waiting by now; then the lock goes
    });
    taken.acquire();
    ImportRun::run(ws);
    holder.join();
    EXPECT_FALSE(logged(kRefused)) << ws.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(employees(), 1);
}

// A candidate pass asks first, then finds the lock held: it refuses with its line, asks
// the service nothing and keeps the list.
TEST_F(RunLockTest, APassRefusesAfterItsQuestionAndKeepsTheList) {
    ws.candidates.AddCandidateRow({}, u"Замков"_s, u"Иван"_s, {}, u"501"_s, u"Склад"_s,
                                  u"{70000000-0000-0000-0000-000000000001}"_s, u"Заблок."_s);
    ws.candidates.selectAll();
    ports.dialogs.confirmations = {true};
    KordonixDB::RunLock held(other);
    ASSERT_EQ(held.take(0), KordonixDB::RunLock::Outcome::Taken);
    CandidateCommands::deleteSelected(ws);
    EXPECT_EQ(ports.dialogs.questions.size(), 1);
    EXPECT_TRUE(
        logged(u"Другой перенос в эту базу данных уже выполняется, обработка не выполнена"_s))
        << ws.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(ws.candidates.markedCount(), 1);
}

// Refused by the lock, an unattended pass ends the night as a critical error; an
// interactive one does not.
TEST_F(RunLockTest, ARefusedRunIsCriticalOnlyUnattended) {
    KordonixDB::RunLock held(other);
    ASSERT_EQ(held.take(0), KordonixDB::RunLock::Outcome::Taken);
    ws.state.RunLockWait = 0;
    for (const bool unattended : {false, true}) {
        ws.state.AutoMode = unattended;
        ws.state.CriticalEnd = false;
        const WritingRun refused(ws, WritingRun::kPassRefused);
        EXPECT_FALSE(refused.entered());
        EXPECT_EQ(ws.state.CriticalEnd, unattended);
    }
}

} // namespace
