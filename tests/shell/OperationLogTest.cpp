#include "shell/OperationLog.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/CodePage.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
struct LogFolder : ::testing::Test {
    TempFolder dir;
    void SetUp() override { AppPaths::setExecutableDir(dir.path()); }
    void TearDown() override {
        AppPaths::setExecutableDir({});
        Clock::setSource({});
    }
};
} // namespace

TEST_F(LogFolder, DateTagAndFileName) {
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(23, 59, 59)); });
    EXPECT_EQ(OperationLog::DateTag(), u"05_03_2025"_s);
    EXPECT_EQ(OperationLog::LogFilePath(OperationLog::DateTag()),
              dir.path() + u"/05_03_2025_Log.txt"_s);
    EXPECT_EQ(OperationLog::StartLine(), u"---------- 05.03.2025 23:59:59 -------------"_s);
    EXPECT_EQ(OperationLog::RunSeparator, QString(36, u'-'));
}

TEST_F(LogFolder, EachSaveAppendsTheWholePaneInTheCodePageWithCrLf) {
    LogPane pane;
    pane.add(u"Подключение к БД"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    pane.add(u"Импорт завершен"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    pane.clear();
    pane.add(u"после очистки"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    EXPECT_EQ(
        dir.read(u"01_01_2026_Log.txt"_s),
        CodePage::encode(
            u"Подключение к БД\r\nПодключение к БД\r\nИмпорт завершен\r\nпосле очистки\r\n"_s));
    EXPECT_EQ(pane.lines(), QStringList{u"после очистки"_s}) << "saving keeps the pane";
}

TEST_F(LogFolder, UnwritableFileIsReportedNotThrown) {
    LogPane pane;
    pane.add(u"x"_s);
    AppPaths::setExecutableDir(dir.file(u"missing/folder"_s));
    const auto r = OperationLog::Log(pane, u"01_01_2026"_s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"01_01_2026_Log.txt"_s));
}
