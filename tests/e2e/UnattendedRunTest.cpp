#include "database/Sandbox.h"
#include "shell/IniFile.h"
#include "support/EndToEnd.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(UnattendedRun, MissingDataFileEndsTheRunWithoutADisplay) {
    EndToEnd e;
    e.writeSettings(u"[settings]\nFilePath="_s + e.path(u"missing.csv"_s) + u"\nLogin=op\n"_s);
    const QByteArray before = e.settingsBytes();
    const EndToEnd::Result r = e.run({u"/-a"_s}, 20000);
    ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
    EXPECT_EQ(r.exitCode, 1) << "the job is not done: " << r.stdErr.toStdString();
    EXPECT_LT(r.elapsedMs, 5000);
    const QStringList log = e.logLines();
    ASSERT_EQ(log.size(), 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(u"---------- "_s));
    EXPECT_EQ(log[1], u"Режим автоматического запуска. Не найден файл с данными"_s);
    EXPECT_EQ(log[2], QString(36, u'-'));
    EXPECT_EQ(e.settingsBytes(), before);
}

TEST(UnattendedRun, ExistingDataFileRunsTheSequenceAndCloses) {
    EndToEnd e;
    e.writeFile(u"staff.csv"_s, "a;b\r\n");
    e.writeSettings(u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) + u"\n"_s);
    const QByteArray before = e.settingsBytes();
    const EndToEnd::Result r = e.run({u"/-a"_s}, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << "no database: the import ends as a critical error";
    const QStringList log = e.logLines();
    EXPECT_TRUE(log.contains(u"Режим автоматического запуска"_s)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(u"Ошибка в строке подключения к БД"_s));
    EXPECT_TRUE(log.contains(u"Загрузка файла "_s +
                             QDir::toNativeSeparators(e.path(u"staff.csv"_s)) + u" ...."_s));
    EXPECT_EQ(e.settingsBytes(), before);
}

TEST(UnattendedRun, ConnectsToTheSandboxAndLoadsTheStoredFile) {
    EndToEnd e;
    e.writeFile(u"staff.csv"_s, "Фамилия;Имя\r\nИванов;Иван\r\n");
    const QString db = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));
    IniFile ini = IniFile::load(e.path(u"DoziVuvaviRevav.ini"_s));
    ini.write(u"settings"_s, u"FilePath"_s, e.path(u"staff.csv"_s));
    ASSERT_TRUE(ini.save(e.path(u"DoziVuvaviRevav.ini"_s)));
    const QByteArray before = e.settingsBytes();

    const EndToEnd::Result r = e.run({u"/-a"_s}, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const QStringList log = e.logLines();
    const QStringList expected{
        u"Режим автоматического запуска"_s, u"Подключение к БД"_s, u"БД подключенна"_s,
        u"Загрузка файла "_s + QDir::toNativeSeparators(e.path(u"staff.csv"_s)) + u" ...."_s};
    ASSERT_GE(log.size(), expected.size() + 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.mid(1, expected.size()), expected) << log.join(u'\n').toStdString();
    EXPECT_FALSE(QString::fromUtf8(r.stdErr).contains(u"Provider"_s))
        << "no connection string on stderr";
    // The import that follows sets LastUpdate, the only key an unattended run writes.
    QByteArray after = e.settingsBytes();
    const qsizetype at = after.indexOf("LastUpdate=");
    ASSERT_GE(at, 0);
    after.remove(at, after.indexOf("\r\n", at) + 2 - at);
    EXPECT_EQ(after, before);
}
