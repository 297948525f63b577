// What a run's recorder keeps of the statements it sees: inside a transaction only what
// the transaction committed; an insert that inserted nothing is not a change.
#include "journal/JournalRecorder.h"

#include "KordonixDB/Statement.h"
#include "support/SandboxDatabase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace Journal;

namespace {

struct Case {
    const char* name;
    bool inTransaction;
    bool commit;
    int kept; // changes stored
};

TEST(JournalRecorder, KeepsWhatTheDatabaseKept) {
    const Case cases[] = {
        {"outside a transaction", false, false, 2},
        {"committed", true, true, 2},
        {"rolled back", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        SandboxDatabase sandbox(SandboxDriver::Sqlite);
        KordonixDB::Connection& db = sandbox.connection();
        Store store;
        ASSERT_TRUE(store.open(dir.path() + u"/kximport-journal.db"_s));
        Journal::Run run;
        run.started = QDateTime::currentDateTime();
        const qint64 id = store.beginRun(run);
        {
            Recorder recorder(store, id, db);
            ASSERT_TRUE(recorder.started()) << recorder.problem().toStdString();
            db.setChangeSink(&recorder);
            {
                std::optional<KordonixDB::Transaction> tx;
                if (c.inTransaction)
                    tx.emplace(db);
                KordonixDB::Statement st(db);
                st.sql(u"INSERT INTO WorkSchedules VALUES (:Id, :Name, NULL)"_s)
                    .text(u"Id"_s, u"{S1}"_s)
                    .text(u"Name"_s, u"Ночная"_s)
                    .execute();
                st.sql(u"UPDATE WorkSchedules SET Comment = :C WHERE _Id = :Id"_s)
                    .text(u"Id"_s, u"{S1}"_s)
                    .text(u"C"_s, u"с 22:00"_s)
                    .execute();
                // Inserts nothing: the row is there.
                st.sql(u"INSERT INTO WorkSchedules SELECT :Id, :Name, NULL WHERE NOT EXISTS "
                       "(SELECT 1 FROM WorkSchedules WHERE _Id = :Id)"_s)
                    .text(u"Id"_s, u"{S1}"_s)
                    .text(u"Name"_s, u"Ночная"_s)
                    .execute();
                if (tx && c.commit)
                    tx->commit();
            }
            db.setChangeSink(nullptr);
            EXPECT_TRUE(recorder.end()) << recorder.problem().toStdString();
        }
        const QList<Change> kept = store.changesOfRun(id);
        ASSERT_EQ(kept.size(), c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(kept[0].kind, ChangeKind::Insert);
            EXPECT_EQ(valueOf(kept[0].after, u"name"_s), QVariant(u"Ночная"_s));
            EXPECT_EQ(kept[1].kind, ChangeKind::Update);
            EXPECT_TRUE(valueOf(kept[1].before, u"Comment"_s).isNull());
            EXPECT_EQ(valueOf(kept[1].after, u"Comment"_s), QVariant(u"с 22:00"_s));
            for (const Change& k : kept)
                EXPECT_EQ(k.state, ChangeState::Made);
        }
        EXPECT_FALSE(QFile::exists(store.intakePath(id)));
    }
}

// A run going for hours holds its intake: another program opening the journal meanwhile
// leaves it alone, however old its lock file.
TEST(JournalRecorder, ALongRunIsNotFoldedByAnotherOpen) {
    TempFolder dir;
    SandboxDatabase sandbox(SandboxDriver::Sqlite);
    const QString journal = dir.path() + u"/kximport-journal.db"_s;
    Store store;
    ASSERT_TRUE(store.open(journal));
    Journal::Run run;
    run.started = QDateTime::currentDateTime();
    const qint64 id = store.beginRun(run);
    Recorder recorder(store, id, sandbox.connection());
    ASSERT_TRUE(recorder.started()) << recorder.problem().toStdString();
    // An hour old (where the holder lets it be opened: Windows keeps it to itself).
    QFile lock(store.intakePath(id) + u".lock"_s);
    if (lock.open(QIODevice::ReadWrite)) {
        EXPECT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        lock.close();
    }

    Store other;
    ASSERT_TRUE(other.open(journal));
    EXPECT_TRUE(QFile::exists(store.intakePath(id)));
    EXPECT_NE(other.run(id)->outcome, Store::kCutShort);
    EXPECT_TRUE(recorder.end());
}

} // namespace
