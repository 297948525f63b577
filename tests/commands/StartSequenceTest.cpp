#include "commands/StartSequence.h"

#include "commands/MainCommands.h"
#include "shell/AppPaths.h"
#include "shell/LocalFormats.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "support/Windows1251.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Start : ::testing::Test {
    TempFolder dir;
    ScriptedPorts ports;
    Workspace ws;
    QStringList triggered;

    void SetUp() override {
        AppPaths::setExecutableDir(dir.path());
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        // The inner function copies the name, because the commands are called long after SetUp has
        // returned.
        auto record = [this](const QString& name) {
            return [this, name] { triggered.append(name); };
        };
        ws.commands.connectDatabase = record(u"connect"_s);
        ws.commands.checkService = record(u"check"_s);
        ws.commands.openFile = record(u"open"_s);
        ws.commands.importData = record(u"import"_s);
        ws.commands.attendanceAnalysis = record(u"attendance"_s);
    }
    void TearDown() override { AppPaths::setExecutableDir({}); }

    // Replaces the whole settings file, encoded as Windows-1251. The body begins inside
    // [settings], so a test can list bare keys.
    void settings(const QString& body) {
        dir.write(u"DoziVuvaviRevav.ini"_s, Windows1251::encode(u"[settings]\r\n"_s + body));
    }
    QString dataFile() { return dir.write(u"staff.csv"_s, "a;b\r\n"); }
    // The first argument stands for the program name, as on a real command line. With no switch
    // the list has only that entry, which makes the start interactive.
    void start(const QString& sw = {}) {
        QStringList args{u"kximport"_s};
        if (!sw.isEmpty())
            args.append(sw);
        StartSequence::creationStep(ws, args);
        StartSequence::run(ws);
    }
    // The log may open with a heading line of dashes. It is dropped so that tests compare the
    // messages alone.
    QStringList lines() const {
        QStringList l = ws.log.lines();
        if (!l.isEmpty() && l.first().startsWith(u"---------- "_s))
            l.removeFirst();
        return l;
    }
    // The saved text ends with a line break. Cutting those two characters keeps split from adding
    // an empty last entry: "a\r\nb\r\n" gives a and b. An empty text gives an empty list, not a
    // list with one empty string.
    QStringList savedLog() const {
        QString text = Windows1251::decode(dir.read(OperationLog::DateTag() + u"_Log.txt"_s));
        text.chop(2);
        return text.isEmpty() ? QStringList{} : text.split(u"\r\n"_s);
    }
};

} // namespace

// The settings do hold a connection string, so the empty list of commands is due to the data file
// alone.
TEST_F(Start, UnattendedWithMissingDataFileSavesTheLogAndCloses) {
    settings(u"FilePath="_s + dir.file(u"gone.csv"_s) +
             u"\r\nConectionStringKX=Provider=SQLite\r\n"_s);
    start(u"/-a"_s);
    EXPECT_EQ(lines(), (QStringList{u"Режим автоматического запуска. Не найден файл с данными"_s,
                                    OperationLog::RunSeparator}));
    EXPECT_TRUE(triggered.isEmpty()) << "nothing is connected or loaded";
    EXPECT_EQ(ports.window.closed, 1);
    // mid(1) skips the heading in the saved file, as lines() does for the log in memory.
    EXPECT_EQ(savedLog().mid(1), lines());
}

TEST_F(Start, UnattendedWithUnchangedFileStops) {
    const QString f = dataFile();
    const QDateTime mtime = QFileInfo(f).lastModified();
    // LastUpdate is the file's time as the last import read it: equal to the second counts
    // as unchanged; a file older (put back, or LastUpdate written under a clock ahead) or
    // newer by a second counts as changed.
    struct Case {
        QDateTime lastUpdate;
        bool unchanged;
    } cases[] = {{mtime, true},
                 {mtime.addMSecs(-mtime.time().msec()), true},
                 {mtime.addSecs(1), false},
                 {mtime.addDays(2), false},
                 {mtime.addSecs(-1), false}};
    for (const Case& c : cases) {
        Workspace w;
        ScriptedWindowControl window;
        w.setPorts(nullptr, nullptr, nullptr, &window);
        bool imported = false;
        w.commands.importData = [&] { imported = true; };
        settings(u"FilePath="_s + f + u"\r\nLastUpdate="_s + LocalFormats::dateTime(c.lastUpdate) +
                 u"\r\n"_s);
        StartSequence::creationStep(w, {u"kximport"_s, u"/-a"_s});
        StartSequence::run(w);
        EXPECT_EQ(w.log.contains(u"Режим автоматического запуска. Файл с данными не изменялся"_s),
                  c.unchanged);
        EXPECT_EQ(imported, !c.unchanged);
        EXPECT_EQ(window.closed, c.unchanged ? 1 : 0);
    }
}

// LastUpdate is written and read in the locale's short date and long time; a two-digit
// year or a separator left by the time zone must not make the file count as changed.
TEST_F(Start, UnattendedStartCheckHoldsInEveryLocale) {
    const QString f = dataFile();
    const QDateTime mtime = QFileInfo(f).lastModified();
    for (const char* name : {"ru_RU", "en_US", "de_DE", "be_BY"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const int offset : {0, 60, -60}) {
            Workspace w;
            ScriptedWindowControl window;
            w.setPorts(nullptr, nullptr, nullptr, &window);
            bool imported = false;
            w.commands.importData = [&] { imported = true; };
            settings(u"FilePath="_s + f + u"\r\nLastUpdate="_s +
                     LocalFormats::dateTime(mtime.addSecs(offset)) + u"\r\n"_s);
            StartSequence::creationStep(w, {u"kximport"_s, u"/-a"_s});
            StartSequence::run(w);
            EXPECT_EQ(imported, offset != 0) << name << " " << offset;
        }
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

TEST_F(Start, UnattendedRunTriggersTheCommandsInOrder) {
    const QString f = dataFile();
    settings(u"FilePath="_s + f + u"\r\nConectionStringKX=x\r\nFotoDir=/photos/\r\n"_s);
    start(u"/-a"_s);
    EXPECT_EQ(triggered, (QStringList{u"connect"_s, u"open"_s, u"import"_s}));
    EXPECT_EQ(lines(), (QStringList{u"Режим автоматического запуска"_s, u"Подключение к БД"_s,
                                    u"Загрузка файла "_s + QDir::toNativeSeparators(f) + u" ...."_s,
                                    u"Путь к фото "_s + QDir::toNativeSeparators(u"/photos/"_s)}));
}

// In base-station mode the service check takes the place of the database connection. The missing
// connection string is still logged, but it does not stop the loading or the import.
TEST_F(Start, BaseStationAndAttendanceSwitches) {
    const QString f = dataFile();
    settings(u"FilePath="_s + f + u"\r\n"_s);
    start(u"/-alvk"_s);
    EXPECT_EQ(triggered, (QStringList{u"check"_s, u"open"_s, u"import"_s}));
    EXPECT_TRUE(ws.log.contains(u"Режим БС ЛВК"_s));
    EXPECT_TRUE(ws.log.contains(u"Ошибка в строке подключения к БД"_s));

    // A second start with "/-checklog", where AutoLoadLvk=1 in the settings turns on base-station
    // mode. The attendance analysis runs and the import does not. The connect and open commands
    // are not set here, so t says nothing about them.
    Workspace w;
    QStringList t;
    w.commands.importData = [&] { t.append(u"import"_s); };
    w.commands.attendanceAnalysis = [&] { t.append(u"attendance"_s); };
    w.commands.checkService = [&] { t.append(u"check"_s); };
    settings(u"FilePath="_s + f + u"\r\nAutoLoadLvk=1\r\n"_s);
    StartSequence::creationStep(w, {u"kximport"_s, u"/-checklog"_s});
    StartSequence::run(w);
    EXPECT_EQ(t, (QStringList{u"check"_s, u"attendance"_s}))
        << "AutoLoadLvk keeps base-station mode";
}

TEST_F(Start, InteractiveStartReportsMissingPathsAndRunsNothingUnattended) {
    settings(u""_s);
    start();
    EXPECT_EQ(triggered, QStringList{});
    EXPECT_TRUE(ws.log.contains(u"Ошибка в строке подключения к БД"_s));
    EXPECT_TRUE(ws.log.contains(u"Ошибка пути к файлу с данными"_s));
    EXPECT_EQ(ports.window.closed, 0);
    EXPECT_FALSE(ws.state.AutoMode);
    // No file was opened, so the next load still counts as the first.
    EXPECT_TRUE(ws.state.FirstLoad);
}

TEST_F(Start, CommandThatEndsTheRunStopsTheSequence) {
    const QString f = dataFile();
    settings(u"FilePath="_s + f + u"\r\n"_s);
    // Stands for a load that gives up and closes the window by itself. The sequence has to notice
    // this before the import, and must not close a second time.
    ws.commands.openFile = [this] {
        triggered.append(u"open"_s);
        ws.closeMainWindow();
    };
    start(u"/-a"_s);
    EXPECT_EQ(triggered, QStringList{u"open"_s});
    EXPECT_EQ(ports.window.closed, 1);
}

TEST_F(Start, UnbuiltImportStillEndsAnUnattendedRun) {
    const QString f = dataFile();
    settings(u"FilePath="_s + f + u"\r\n"_s);
    // An empty command cannot be called, so the sequence has to end the run on its own. Otherwise
    // an unattended program would stay open with nobody to close it.
    ws.commands.importData = nullptr;
    start(u"/-a"_s);
    EXPECT_EQ(ports.window.closed, 1);
    EXPECT_FALSE(savedLog().isEmpty());
}

TEST_F(Start, LockHidesPanelsAndUnlockShowsTwoOfThem) {
    settings(u"LockControl=1\r\n"_s);
    // Only the first step is run, because locking is already complete after it.
    StartSequence::creationStep(ws, {u"kximport"_s});
    EXPECT_FALSE(ws.lock.sideBarEnabled || ws.lock.connectionPanelVisible ||
                 ws.lock.importPanelVisible || ws.lock.analysisPanelVisible ||
                 ws.lock.serverPanelVisible || ws.lock.tableEnabled || ws.lock.importEnabled ||
                 ws.lock.stopEnabled);
    MainCommands::unlock(ws);
    EXPECT_TRUE(ws.lock.sideBarEnabled && ws.lock.connectionPanelVisible &&
                ws.lock.importPanelVisible && ws.lock.tableEnabled && ws.lock.importEnabled &&
                ws.lock.stopEnabled);
    EXPECT_FALSE(ws.lock.analysisPanelVisible || ws.lock.serverPanelVisible);
    EXPECT_TRUE(ws.state.LockControl) << "the next start is locked again";
}

TEST_F(Start, CloseSequenceLeavesSettingsOfAnUnattendedRunUntouched) {
    // The spaces around "Login = op " are deliberate. A save that merely rewrote the same values
    // would be likely to change them, and comparing bytes would show it.
    const QByteArray original =
        Windows1251::encode(u"[settings]\r\nLogin = op \r\nFilePath=/nowhere.csv\r\n"_s);
    dir.write(u"DoziVuvaviRevav.ini"_s, original);
    StartSequence::creationStep(ws, {u"kximport"_s, u"/-a"_s});
    StartSequence::run(ws);
    bool closedDb = false;
    ws.commands.closeDatabase = [&] { closedDb = true; };
    MainCommands::closeSequence(ws);
    EXPECT_TRUE(closedDb);
    EXPECT_EQ(dir.read(u"DoziVuvaviRevav.ini"_s), original);
}

TEST_F(Start, SettingsWriteFailureIsShownAndCloseGoesOn) {
    settings(u""_s);
    StartSequence::creationStep(ws, {u"kximport"_s});
    // Changes an option so that there is something new to save at close.
    ws.options.Login = u"other"_s;
    // The settings file replaced by a folder cannot be written.
    QFile::remove(dir.file(u"DoziVuvaviRevav.ini"_s));
    QDir(dir.path()).mkdir(u"DoziVuvaviRevav.ini"_s);
    bool released = false;
    // Releasing the service is part of the same close sequence, so this flag shows that the write
    // error did not cut it short.
    ws.commands.releaseService = [&] { released = true; };
    MainCommands::closeSequence(ws);
    EXPECT_TRUE(released);
    ASSERT_EQ(ports.dialogs.errors.size(), 1);
    EXPECT_TRUE(ports.dialogs.errors[0].contains(u"DoziVuvaviRevav.ini"_s));
}
