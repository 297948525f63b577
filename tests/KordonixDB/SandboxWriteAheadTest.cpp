// A sandbox connection commits every statement on its own without syncing it: a second
// connection sees each commit at once, a writer killed mid-run loses none of its commits,
// and the write-ahead log stays bounded, also once a reader that held it lets go.
#include "DbTest.h"
#include "KordonixDB/Statement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kWriterFile = u"KX_TEST_SANDBOX_WRITER"_s;
constexpr int kRowBytes = 16 * 1024; // four pages and a bit per statement
constexpr qint64 kPage = 4096 + 24;  // a page in the log, with its frame header
// Where the automatic checkpoint keeps the log: 10,000 pages and one statement's pages.
constexpr qint64 kLogBound = 10000 * kPage + 8 * kPage;
constexpr qint64 kSizeLimit = 64 * 1024 * 1024;

// The child's side: one insert per statement, each count printed once it committed, until
// the process is killed.
[[noreturn]] void writeUntilKilled(SandboxDriver driver, const QString& file) {
    KordonixDB::Connection c;
    if (!c.open(SandboxDatabase::connectionString(driver, file)))
        std::_Exit(2);
    const QByteArray filler(kRowBytes, 'x');
    for (int i = 1;; ++i) {
        KordonixDB::Statement s(c);
        s.sql(u"INSERT INTO variables (name, value) VALUES (:Name, :Value)"_s)
            .text(u"Name"_s, u"w%1"_s.arg(i))
            .bytes(u"Value"_s, filler);
        try {
            s.execute();
        } catch (const std::exception&) {
            std::_Exit(3);
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

class SandboxWriteAhead : public DbTest {
protected:
    QProcess writer;
    int committed = 0; // the last count the writer printed

    // Waits until the writer has printed `count`.
    bool waitFor(int count) {
        while (committed < count) {
            if (!writer.canReadLine() && !writer.waitForReadyRead(60000))
                return false;
            while (writer.canReadLine())
                committed = std::max(committed, writer.readLine().trimmed().toInt());
        }
        return true;
    }
    qint64 logSize() const { return QFileInfo(sandbox->file() + u"-wal"_s).size(); }
    int rows() { return sandbox->count(u"SELECT count(*) FROM variables WHERE name LIKE 'w%'"_s); }
};

TEST_P(SandboxWriteAhead, AKilledWriterKeepsEveryCommitAndTheLogStaysBounded) {
    const QString file = qEnvironmentVariable(kWriterFile.toUtf8().constData());
    if (!file.isEmpty())
        writeUntilKilled(GetParam(), file);

    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kWriterFile, sandbox->file());
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_filter="_s + QString::fromUtf8(self->test_suite_name()) + u'.' +
                  QString::fromUtf8(self->name())});
    ASSERT_TRUE(writer.waitForStarted());

    // Past the first automatic checkpoint: the log keeps its bound.
    const int pastCheckpoint = int(12000 * kPage / kRowBytes);
    ASSERT_TRUE(waitFor(pastCheckpoint)) << writer.readAllStandardError().toStdString();
    EXPECT_GE(rows(), committed) << "a commit is seen by another connection at once";
    EXPECT_LE(logSize(), kLogBound);

    // A reader holding its snapshot keeps the log from starting over, so it grows past
    // both the bound and the size limit; once the reader ends, the next checkpoint
    // starts the log over and the file is cut back to the limit.
    const QString readerName = QUuid::createUuid().toString();
    QSqlDatabase reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, readerName);
    reader.setDatabaseName(sandbox->file());
    ASSERT_TRUE(reader.open());
    {
        QSqlQuery q(reader);
        ASSERT_TRUE(q.exec(u"BEGIN"_s));
        ASSERT_TRUE(q.exec(u"SELECT count(*) FROM variables"_s) && q.next());
        const int held = committed;
        ASSERT_TRUE(waitFor(held + int((kSizeLimit + 4 * kPage * 1000) / kRowBytes)));
        EXPECT_GT(logSize(), kSizeLimit);
        ASSERT_TRUE(q.exec(u"COMMIT"_s));
    }
    reader.close();
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(readerName);
    const int released = committed;
    ASSERT_TRUE(waitFor(released + 200));
    EXPECT_LE(logSize(), kSizeLimit) << "the log starts over once the reader ended";

    writer.kill(); // SIGKILL: no close, no checkpoint
    ASSERT_TRUE(writer.waitForFinished(30000));
    while (writer.canReadLine())
        committed = std::max(committed, writer.readLine().trimmed().toInt());
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    KordonixDB::Connection reopened;
    ASSERT_TRUE(reopened.open(sandbox->connectionString()));
    KordonixDB::Statement s(reopened);
    s.sql(u"SELECT count(*) AS n, max(CAST(substr(name, 2) AS INTEGER)) AS last "
          u"FROM variables WHERE name LIKE 'w%'"_s)
        .open();
    // The statement it was killed in may have committed before its count was printed.
    EXPECT_GE(s.integerAt(0, u"n"_s), committed) << "every printed commit is kept";
    EXPECT_LE(s.integerAt(0, u"n"_s), committed + 1);
    EXPECT_EQ(s.integerAt(0, u"last"_s), s.integerAt(0, u"n"_s)) << "no gap";
    s.sql(u"PRAGMA integrity_check"_s).open();
    EXPECT_EQ(s.textAt(0, u"integrity_check"_s), u"ok"_s);
}

KX_BOTH_DRIVERS(SandboxWriteAhead);

// A long run of a QSQLITE connection: its log is copied into the database file as the run
// goes on, by the checkpointer alone here (the writer's own checkpoint is off), and the
// close stops it and leaves the file whole, with no connection left on it.
TEST(SandboxCheckpointer, ALongRunsLogIsCopiedAsItGoesAndTheCloseLeavesTheFileWhole) {
    SandboxDatabase sandbox(SandboxDriver::Sqlite);
    KordonixDB::Connection& c = sandbox.connection();
    QSqlQuery(c.database()).exec(u"PRAGMA wal_autocheckpoint=0"_s);
    const qint64 before = QFileInfo(sandbox.file()).size();
    const QByteArray filler(kRowBytes, 'x');
    auto insert = [&](int i) {
        KordonixDB::Statement s(c);
        s.sql(u"INSERT INTO variables (name, value) VALUES (:Name, :Value)"_s)
            .text(u"Name"_s, u"w%1"_s.arg(i))
            .bytes(u"Value"_s, filler)
            .execute();
    };
    int written = 0;
    // Past the statements after which the checkpointer starts, then until the file grew.
    for (; written < 2500; ++written)
        insert(written);
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(sandbox.file()).size() < before + 1000 * kRowBytes && waited.elapsed() < 30000)
        insert(written++);
    EXPECT_GE(QFileInfo(sandbox.file()).size(), before + 1000 * kRowBytes)
        << "the log was not copied while the run went on";

    c.close();
    EXPECT_FALSE(QFileInfo::exists(sandbox.file() + u"-wal"_s))
        << "a connection to the file outlived the close";
    ASSERT_TRUE(c.open(sandbox.connectionString()));
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM variables WHERE name LIKE 'w%'"_s), written);
    EXPECT_EQ(sandbox.scalar(u"PRAGMA integrity_check"_s), u"ok"_s);
}

} // namespace
