#include "support/EndToEnd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSharedMemory>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Waits until the instance block of `name` exists (the first instance is up).
bool waitForBlock(const QString& name, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        QSharedMemory probe(name);
        if (probe.attach(QSharedMemory::ReadOnly)) {
            probe.detach();
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace

TEST(SingleInstance, SecondStartExitsAndTheFirstKeepsRunning) {
    const QString name = u"kximport-single-%1"_s.arg(QCoreApplication::applicationPid());
    // The block is named after the executable's file name, suffix included.
    const QString fileName = QFileInfo(EndToEnd::builtExecutable(name)).fileName();
    EndToEnd first(name);
    std::unique_ptr<QProcess> a(first.start({}));
    ASSERT_TRUE(waitForBlock(fileName));

    // Same file name in another folder counts as the same program.
    EndToEnd second(name);
    second.writeSettings(u"[settings]\nFilePath=/nowhere.csv\n"_s);
    const EndToEnd::Result r = second.run({u"/-a"_s}, 10000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    // An unattended start says so in the day's log and on stderr, and creates nothing else.
    EXPECT_EQ(second.logLines(),
              QStringList{u"Автоматический запуск не выполнен: программа уже запущена"_s});
    const QStringList err = QString::fromLocal8Bit(r.stdErr).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(err.filter(u"программа уже запущена ("_s + fileName + u")"_s).size(), 1)
        << r.stdErr.toStdString();
    EXPECT_EQ(a->state(), QProcess::Running);

    // A first instance killed outright must not keep later starts away.
    a->kill(); // SIGKILL; TerminateProcess on Windows
    a->waitForFinished(5000);
    const EndToEnd::Result again = second.run({u"/-a"_s}, 10000);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 1) << "the data file is missing";
    EXPECT_TRUE(
        second.logLines().contains(u"Режим автоматического запуска. Не найден файл с данными"_s))
        << again.stdErr.toStdString() << " state " << int(a->state());
}
