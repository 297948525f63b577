#include "shell/OperationLog.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/DayLogFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/Windows1251.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// The reset is in TearDown because that also runs when an ASSERT has left the test body early.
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
    // One second before midnight, so the tag and the start line show the day of the local time
    // they are given.
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(23, 59, 59)); });
    EXPECT_EQ(OperationLog::DateTag(), u"05_03_2025"_s);
    EXPECT_EQ(OperationLog::LogFilePath(OperationLog::DateTag()),
              dir.path() + u"/05_03_2025_Log.txt"_s);
    EXPECT_EQ(OperationLog::StartLine(), u"---------- 05.03.2025 23:59:59 -------------"_s);
    EXPECT_EQ(OperationLog::RunSeparator, QString(36, u'-'));
}

TEST_F(LogFolder, EachSaveAppendsOnlyTheNewLinesInTheCodePageWithCrLf) {
    LogPane pane;
    pane.add(u"Подключение к БД"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    pane.add(u"Импорт завершен"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    // This line is cleared from the pane before any save, yet it must still reach the file: the
    // third save writes it and the line added after the clearing.
    pane.add(u"до очистки"_s);
    pane.clear();
    pane.add(u"после очистки"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    EXPECT_EQ(dir.read(u"01_01_2026_Log.txt"_s),
              Windows1251::encode(
                  u"Подключение к БД\r\nИмпорт завершен\r\nдо очистки\r\nпосле очистки\r\n"_s));
    EXPECT_TRUE(dir.read(u"01_01_2026_Log.txt"_s)
                    .contains("\r\n\xC8\xEC\xEF\xEE\xF0\xF2 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\r\n"))
        << "Импорт завершен in windows-1251";
    EXPECT_EQ(pane.lines(), QStringList{u"после очистки"_s}) << "saving keeps the pane";
}

TEST_F(LogFolder, UnwritableFileIsReportedNotThrownAndItsLinesWaitForTheNextSave) {
    LogPane pane;
    pane.add(u"x"_s);
    // The folder does not exist and saving does not create it, so the file cannot be opened.
    AppPaths::setExecutableDir(dir.file(u"missing/folder"_s));
    const auto r = OperationLog::Log(pane, u"01_01_2026"_s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"01_01_2026_Log.txt"_s));
    AppPaths::setExecutableDir(dir.path());
    // The failed save must not count "x" as written. The next one therefore writes both lines, in
    // the order they were added.
    pane.add(u"y"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    EXPECT_EQ(dir.read(u"01_01_2026_Log.txt"_s), QByteArray("x\r\ny\r\n"));
}

// With the day's log file, each line is in the file as soon as it is added: an exit, a kill
// or a clear loses nothing, and a save adds nothing a second time.
TEST_F(LogFolder, WithTheDayLogEveryLineIsInTheFileAsItIsAddedAndOnce) {
    QDateTime now(QDate(2026, 1, 1), QTime(23, 59, 58));
    Clock::setSource([&now] { return now; });
    DayLogFile file;
    LogPane pane;
    pane.setDayLog(&file);
    pane.add(u"Подключение к БД"_s);
    EXPECT_EQ(dir.read(u"01_01_2026_Log.txt"_s), Windows1251::encode(u"Подключение к БД\r\n"_s));
    pane.add(u"до очистки"_s);
    pane.clear();
    pane.add(u"после очистки"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"01_01_2026"_s).ok);
    pane.setAside(true);
    pane.add(u"строка прогона без записи"_s);
    pane.setAside(false);
    now = now.addSecs(3); // the next day: its own file
    pane.add(u"после полуночи"_s);
    ASSERT_TRUE(OperationLog::Log(pane, u"02_01_2026"_s).ok);
    EXPECT_EQ(dir.read(u"01_01_2026_Log.txt"_s),
              Windows1251::encode(u"Подключение к БД\r\nдо очистки\r\nпосле очистки\r\n"_s));
    EXPECT_EQ(dir.read(u"02_01_2026_Log.txt"_s), Windows1251::encode(u"после полуночи\r\n"_s));
}

// An earlier run's lines of the same day stay: the day's file is added to, never rewritten.
TEST_F(LogFolder, TheDayLogAddsToTheLinesOfAnEarlierRunOfTheDay) {
    Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(9, 0)); });
    dir.write(u"01_01_2026_Log.txt"_s, "earlier run\r\n");
    DayLogFile file;
    LogPane pane;
    pane.setDayLog(&file);
    pane.add(u"this run"_s);
    EXPECT_EQ(dir.read(u"01_01_2026_Log.txt"_s), QByteArray("earlier run\r\nthis run\r\n"));
}

TEST_F(LogFolder, DayLogLinesThatCannotBeWrittenWaitInOrderAndASaveReportsWhy) {
    DayLogFile file;
    LogPane pane;
    pane.setDayLog(&file);
    pane.add(u"a"_s);
    AppPaths::setExecutableDir(dir.file(u"missing/folder"_s));
    pane.add(u"b"_s);
    pane.add(u"c"_s);
    EXPECT_EQ(file.waitingCount(), 2);
    const auto r = OperationLog::Log(pane, OperationLog::DateTag());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"missing"_s)) << r.error.toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"missing/folder"_s));
    pane.add(u"d"_s);
    EXPECT_EQ(file.waitingCount(), 0);
    EXPECT_EQ(dir.read(OperationLog::DateTag() + u"_Log.txt"_s), QByteArray("a\r\n"));
    EXPECT_EQ(dir.read(u"missing/folder/"_s + OperationLog::DateTag() + u"_Log.txt"_s),
              QByteArray("b\r\nc\r\nd\r\n"));
}

TEST_F(LogFolder, ADayLogFileDeletedMeanwhileIsMadeAgainAtTheNextSave) {
    DayLogFile file;
    LogPane pane;
    pane.setDayLog(&file);
    pane.add(u"a"_s);
    ASSERT_TRUE(QFile::remove(dir.file(OperationLog::DateTag() + u"_Log.txt"_s)));
    ASSERT_TRUE(OperationLog::Log(pane, OperationLog::DateTag()).ok);
    pane.add(u"b"_s);
    EXPECT_EQ(dir.read(OperationLog::DateTag() + u"_Log.txt"_s), QByteArray("b\r\n"));
}

// A full disk takes what fits of a line: the rest waits with the lines after it and the
// save says why; once there is room the file holds every line whole and once, after the
// lines it held.
TEST_F(LogFolder, OnAFullDiskTheDayLogKeepsItsLinesWholeUntilThereIsRoom) {
    const QByteArray earlier = "earlier run\r\n";
    // clang-format off
    const struct {
        const char* what;
        qint64 room; // what the disk takes of this run's lines
    } cases[] = {
        {"full before the first line",    0},
        {"full inside the first line",    3},
        {"full at the first line's end",  7},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        AppPaths::setExecutableDir(folder.path());
        const QString name = OperationLog::DateTag() + u"_Log.txt"_s;
        folder.write(name, earlier);
        DayLogFile file;
        LogPane pane;
        pane.setDayLog(&file);
        OperationLog::SaveResult full;
        {
            const FileSizeLimit limit(earlier.size() + c.room);
            if (!limit.available())
                GTEST_SKIP() << "no file size limit here";
            pane.add(u"first"_s);
            pane.add(u"second"_s);
            full = OperationLog::Log(pane, OperationLog::DateTag());
        }
        EXPECT_FALSE(full.ok);
        EXPECT_TRUE(full.error.contains(name)) << full.error.toStdString();
        pane.add(u"third"_s);
        EXPECT_EQ(file.waitingCount(), 0);
        EXPECT_EQ(folder.read(name), earlier + "first\r\nsecond\r\nthird\r\n");
    }
}
