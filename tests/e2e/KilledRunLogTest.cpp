// An unattended import killed (SIGKILL) half-way: every line the run logged before the kill
// is in the day's file, although the run never reached a save, and the file ends with a
// whole line.
#include "database/Sandbox.h"
#include "support/EndToEnd.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

using namespace Qt::Literals::StringLiterals;

#ifndef _WIN32
TEST(KilledRun, EveryLineLoggedBeforeTheKillIsInTheDaysFile) {
    EndToEnd e;
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    ASSERT_TRUE(e.writeStaffImport(db, 20000));

    QProcess* p = e.start({u"/-a"_s});
    ASSERT_TRUE(p->waitForStarted(10000));
    // Killed once the rows run: the start-up block and the load are logged by then.
    QElapsedTimer t;
    t.start();
    while (!e.logLines().contains(u"Загрузка файла "_s + e.path(u"staff.csv"_s) + u" ...."_s) &&
           t.elapsed() < 20000 && p->state() == QProcess::Running)
        QThread::msleep(20);
    QThread::msleep(300);
    ASSERT_EQ(p->state(), QProcess::Running) << "the run ended before the kill";
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);

    const QByteArray bytes = e.readFile(e.logFileName());
    EXPECT_TRUE(bytes.endsWith("\r\n")) << "a whole last line";
    const QStringList log = e.logLines();
    ASSERT_GE(log.size(), 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(u"---------- "_s));
    EXPECT_TRUE(log.contains(u"Режим автоматического запуска"_s)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(u"БД подключенна"_s)) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.filter(u"Лог сохранен в файл"_s).size() > 0) << "no save was reached";
    delete p;
}
#endif
