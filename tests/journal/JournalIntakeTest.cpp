// A run's intake file: what a kill leaves of it reads back with at most the last change
// unconfirmed, and nothing not made marked made.
#include "journal/JournalIntake.h"

#include "journal/JournalStore.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace Journal;

namespace {

Change inserted(qint64 seq) {
    Change c;
    c.seq = seq;
    c.table = u"EMPLOYEE"_s;
    c.employee = u"{E%1}"_s.arg(seq);
    c.key = {{u"_id"_s, c.employee}};
    c.after = {{u"_id"_s, c.employee},
               {u"TableNumber"_s, QString::number(seq)},
               {u"LastName"_s, u"Сидоров"_s}};
    return c;
}

TEST(JournalIntake, AKillLeavesAtMostTheLastChangeUnconfirmed) {
    TempFolder dir;
    const QString path = dir.path() + u"/j.db.run1"_s;
    {
        IntakeWriter w;
        ASSERT_TRUE(w.open(path));
        for (qint64 seq = 1; seq <= 3; ++seq) {
            w.change(inserted(seq));
            ASSERT_TRUE(w.flush());
            w.made(seq); // rides on the next write
        }
        w.change(inserted(4));
        w.flush();
        w.notMade(4); // a statement that failed
        w.flush();
        w.change(inserted(5));
        w.flush();
        // killed here: 5's statement may or may not have run
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Append));
    f.write("\x00\x00\x01\x00C partial", 12); // a write cut short
    f.close();

    const QList<Change> read = readIntake(path);
    ASSERT_EQ(read.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].seq, i + 1);
        EXPECT_EQ(read[i].state, ChangeState::Made);
        EXPECT_EQ(valueOf(read[i].after, u"LastName"_s), QVariant(u"Сидоров"_s));
    }
    EXPECT_EQ(read[3].seq, 5);
    EXPECT_EQ(read[3].state, ChangeState::Unconfirmed);
}

TEST(JournalIntake, TheNextOpenFoldsWhatAKilledRunLeft) {
    TempFolder dir;
    const QString journal = dir.path() + u"/kximport-journal.db"_s;
    qint64 run = 0;
    {
        Store store;
        ASSERT_TRUE(store.open(journal)) << store.errorText().toStdString();
        Journal::Run r;
        r.started = QDateTime::currentDateTime();
        r.source = u"Перенос данных"_s;
        run = store.beginRun(r);
        ASSERT_GT(run, 0);
        IntakeWriter w;
        ASSERT_TRUE(w.open(store.intakePath(run)));
        w.change(inserted(1));
        w.made(1);
        w.change(inserted(2));
        w.flush();
    }
    Store again;
    ASSERT_TRUE(again.open(journal));
    EXPECT_FALSE(QFile::exists(again.intakePath(run)));
    const QList<Change> changes = again.changesOfRun(run);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].state, ChangeState::Made);
    EXPECT_EQ(changes[1].state, ChangeState::Unconfirmed);
    EXPECT_EQ(again.run(run)->outcome, Store::kCutShort);
    EXPECT_EQ(again.changesOfEmployees(u"2"_s).size(), 1);
    EXPECT_EQ(again.changesOfEmployees(u"сидоров"_s).size(), 2);
}

} // namespace
