// Two unattended imports of one database, each from a folder (and an executable name) of
// its own: the second, started while the first writes, waits out its wait and refuses;
// once the first was killed, the next run of the second takes the lock and imports.
#include "database/Sandbox.h"
#include "shell/IniFile.h"
#include "support/EndToEnd.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRefused = u"Другой перенос в эту базу данных уже выполняется, перенос не выполнен"_s;

// A folder importing `rows` rows of its own staff.csv into `db`, waiting `wait` seconds for
// another run.
void prepare(EndToEnd& e, const QString& db, int rows, int first, int wait) {
    ASSERT_TRUE(e.writeStaffImport(db, rows, first));
    const QString file = e.path(u"DoziVuvaviRevav.ini"_s);
    IniFile ini = IniFile::load(file);
    ini.write(u"settings"_s, u"RunLockWait"_s, QString::number(wait));
    ASSERT_TRUE(ini.save(file));
}

TEST(RunLockProcesses, TheSecondImportRefusesAndAfterTheHoldersKillTheNextOneImports) {
    EndToEnd first, second;
    const QString db = first.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    // The first run's rows last seconds; the second asks once, without waiting.
    prepare(first, db, 60000, 1, 60);
    prepare(second, db, 3, 900001, 0);

    const std::unique_ptr<QProcess> holder(first.start({u"/-a"_s}));
    ASSERT_TRUE(holder->waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (first.logLines().filter(u"Считанно записей"_s).isEmpty() && t.elapsed() < 20000 &&
           holder->state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(holder->state(), QProcess::Running) << "the first run ended before the second";

    EndToEnd::Result refused = second.run({u"/-a"_s});
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 1) << "a night that did nothing is a critical error";
    EXPECT_TRUE(second.logLines().contains(kRefused))
        << second.logLines().join(u'\n').toStdString();
    EXPECT_TRUE(second.logLines().filter(u"Перенесенно новых записей"_s).isEmpty());
    EXPECT_FALSE(second.settingsBytes().contains("LastUpdate=2")) << "LastUpdate kept";

    ASSERT_EQ(holder->state(), QProcess::Running) << "the first run ended before the kill";
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(10000));

    EndToEnd::Result taken = second.run({u"/-a"_s});
    ASSERT_TRUE(taken.finished);
    EXPECT_EQ(taken.exitCode, 0);
    EXPECT_TRUE(second.logLines().contains(u"Перенесенно новых записей: 3"_s))
        << second.logLines().join(u'\n').toStdString();
}

} // namespace
