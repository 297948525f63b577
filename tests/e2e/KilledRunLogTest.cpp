// An unattended import killed (SIGKILL) half-way: every line the run logged before the kill
// is in the day's file, although the run never reached a save, and the file ends with a
// whole line.
#include "database/Sandbox.h"
#include "shell/IniFile.h"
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
    QByteArray csv = "\xEF\xBB\xBF\xD0\xA4\xD0\xB0\xD0\xBC\xD0\xB8\xD0\xBB\xD0\xB8\xD1\x8F;Tab\r\n";
    for (int i = 1; i <= 20000; ++i)
        csv += "Worker" + QByteArray::number(i) + ";" + QByteArray::number(100000 + i) + "\r\n";
    e.writeFile(u"staff.csv"_s, csv);
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));
    IniFile ini = IniFile::load(e.path(u"DoziVuvaviRevav.ini"_s));
    ini.write(u"settings"_s, u"FilePath"_s, e.path(u"staff.csv"_s));
    ini.write(u"settings"_s, u"HeadrLine"_s, u"1"_s);
    ini.write(u"ComboInd"_s, u"0"_s, u"1"_s); // Фамилия
    ini.write(u"ComboInd"_s, u"1"_s, u"9"_s); // Табельный номер
    ASSERT_TRUE(ini.save(e.path(u"DoziVuvaviRevav.ini"_s)));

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
