#include "commands/FileLoading.h"

#include "commands/MainCommands.h"
#include "commands/OptionListsRebuild.h"
#include "commands/PhotoFolder.h"
#include "shell/AppPaths.h"
#include "shell/CodePage.h"
#include "shell/LocalFormats.h"
#include "shell/OperationLog.h"
#include "source/OptionLists.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Loading : ::testing::Test {
    TempFolder dir;
    ScriptedPorts ports;
    Workspace ws;

    void SetUp() override {
        // The log file is written to the executable's folder, so pointing that at the temporary
        // folder lets a test look for the log there.
        AppPaths::setExecutableDir(dir.path());
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        rebuildOptionLists(ws); // 33 columns before any load
    }
    // The folder is a process-wide setting. Emptying it keeps the next test from inheriting this
    // test's folder.
    void TearDown() override { AppPaths::setExecutableDir({}); }

    QString csv(const QString& name, const QByteArray& bytes) { return dir.write(name, bytes); }
    // Flattens the data rows, left to right and top to bottom, so that one comparison shows
    // whether a refused load or a sheet change touched any cell. It starts at row 1 because the
    // mapping row is compared separately.
    QStringList cells() const {
        QStringList r;
        for (int row = 1; row < ws.table.rowCount(); ++row)
            for (int c = 0; c < ws.table.columnCount(); ++c)
                r.append(ws.table.cell(c, row));
        return r;
    }
    // Gives one entry for each table column, including columns the file does not have. Tests
    // therefore compare only the leading entries with mid().
    QStringList mappingRow() const {
        QStringList r;
        for (int c = 0; c < ws.table.columnCount(); ++c)
            r.append(ws.table.cell(c, 0));
        return r;
    }
};

} // namespace

TEST_F(Loading, StoredFileLoadsSilentlyWithTheStoredMapping) {
    ws.state.FilePath = csv(u"staff.csv"_s, "Иванов;Иван;1001\r\nПетров;Пётр;1002\r\n");
    for (const auto& [c, i] :
         {std::pair{u"0"_s, u"1"_s}, {u"2"_s, u"9"_s}, {u"1"_s, u"-1"_s}, {u"40"_s, u"2"_s}})
        ws.state.ComboInd.add(c, i);
    FileLoading::openFile(ws);
    EXPECT_TRUE(ports.dialogs.titles.isEmpty());
    EXPECT_FALSE(ws.state.FirstLoad);
    // The first load is announced by the start sequence; a field stored for a column the
    // file lacks is named and left out.
    EXPECT_EQ(ws.log.lines(), QStringList{u"Поле «Имя» сопоставлено колонке 41, а в файле колонок "
                                          u"3: поле не задано и не переносится"_s});
    EXPECT_EQ(ws.state.FileDir, QDir::toNativeSeparators(dir.path()) + QDir::separator());
    ASSERT_EQ(ws.table.rowCount(), 3);
    EXPECT_EQ(ws.table.columnCount(), 33) << "a CSV never lowers the column count";
    EXPECT_EQ(mappingRow().mid(0, 4),
              (QStringList{u"Фамилия"_s, u"Не задано"_s, u"Табельный номер"_s, u"Не задано"_s}));
    EXPECT_EQ(ws.table.cell(1, 2), u"Пётр"_s);
    EXPECT_GE(ports.window.reloaded, 1);
}

// The file's own last-write time as it was read: what a run that imports stores in LastUpdate.
TEST_F(Loading, TheLoadedFileKeepsItsOwnLastWriteTime) {
    ws.state.FilePath = csv(u"staff.csv"_s, "Иванов;Иван;1001\r\n");
    const QDateTime written(QDate(2025, 3, 4), QTime(5, 6, 7));
    {
        QFile f(ws.state.FilePath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    FileLoading::openFile(ws);
    EXPECT_EQ(ws.state.LoadedFileTime, LocalFormats::dateTime(written));
}

// With AutoMode set nobody can answer a dialog, so a stored file that does not exist has to end
// the run: one line is logged, the log is saved and the window is closed.
TEST_F(Loading, UnattendedRunWithoutTheFileEnds) {
    ws.state.AutoMode = true;
    ws.state.FilePath = dir.file(u"gone.csv"_s);
    FileLoading::openFile(ws);
    EXPECT_EQ(ws.log.lines(), QStringList{u"Ошибка доступа к файлу с данными"_s});
    EXPECT_EQ(ports.window.closed, 1);
    EXPECT_TRUE(dir.exists(OperationLog::DateTag() + u"_Log.txt"_s));
}

TEST_F(Loading, DialogChoicesAndCancels) {
    const QString a = csv(u"a.csv"_s, "x;y\r\n");
    ws.state.FirstLoad = false;
    ws.state.FileDir = u"/start/"_s;

    FileLoading::openFile(ws); // cancelled, nothing chosen before
    EXPECT_TRUE(ws.state.FilePath.isEmpty());
    EXPECT_EQ(ports.dialogs.startDirs.last(), u"/start/"_s);
    EXPECT_EQ(ports.dialogs.filters.last(), u"Файлы Xls,Xlsx,Csv,Xml|*.xls;*.xlsx;*.csv;*.xml"_s);
    EXPECT_EQ(ws.table.rowCount(), 1) << "the table is left as it was";

    ports.dialogs.files.push_back(a);
    FileLoading::openFile(ws);
    EXPECT_EQ(ws.state.FilePath, QDir::toNativeSeparators(a));
    EXPECT_EQ(ws.log.lines(),
              (QStringList{u"Загрузка файла "_s + QDir::toNativeSeparators(a) + u" ...."_s,
                           OperationLog::RunSeparator}));
    ws.table.setCell(0, 1, u"edited"_s);

    // Cancelled after a file was chosen: nothing is loaded again, the edit stays.
    const int logged = ws.log.count();
    FileLoading::openFile(ws);
    EXPECT_EQ(ws.state.FilePath, QDir::toNativeSeparators(a));
    EXPECT_EQ(ws.table.cell(0, 1), u"edited"_s);
    EXPECT_EQ(ws.log.count(), logged);
}

// An extension that is not recognised is no error. The old contents go, including the "Имя" set in
// the mapping row, and the load still counts as done. Two rows remain: the inserted mapping row
// and an empty one, with nothing of "a;b" in them.
TEST_F(Loading, UnknownExtensionClearsTheTableAndInsertsTheMappingRow) {
    ws.state.FilePath = csv(u"list.txt"_s, "a;b\r\n");
    ws.table.setCell(3, 0, u"Имя"_s);
    FileLoading::openFile(ws);
    EXPECT_EQ(ws.table.rowCount(), 2);
    EXPECT_TRUE(ws.table.cell(0, 1).isEmpty());
    EXPECT_EQ(ws.table.cell(3, 0), u"Не задано"_s);
    EXPECT_FALSE(ws.state.FirstLoad);
}

// A damaged file says why and leaves the table, its edits and its mapping as they were.
TEST_F(Loading, ReaderErrorIsShownAndKeepsTheTableAndItsMapping) {
    const QString good = csv(u"good.csv"_s, "Иванов;1001\r\n");
    ws.state.ComboInd.add(u"0"_s, u"1"_s);
    ws.state.FilePath = good;
    FileLoading::openFile(ws);
    ws.table.setCell(1, 1, u"1002"_s);
    const QStringList before = cells(), mapping = mappingRow();
    const int reloads = ports.window.reloaded;

    ports.dialogs.files.push_back(csv(u"bom-only.csv"_s, "\xEF\xBB\xBF")); // a mark, no line
    FileLoading::openFile(ws);
    ASSERT_EQ(ports.dialogs.errors.size(), 1);
    EXPECT_EQ(ports.dialogs.errors[0], u"File is empty"_s);
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(mappingRow(), mapping);
    EXPECT_EQ(mappingRow().first(), u"Фамилия"_s);
    EXPECT_EQ(ws.state.FilePath, QDir::toNativeSeparators(good))
        << "the loaded file stays the data file";
    EXPECT_EQ(ports.window.reloaded, reloads);
    EXPECT_FALSE(ports.window.busyChanges.last()) << "the busy cursor ends with the load";

    Workspace unattended;
    ScriptedWindowControl window;
    unattended.setPorts(nullptr, nullptr, nullptr, &window);
    unattended.state.AutoMode = true;
    unattended.state.FilePath = dir.file(u"bom-only.csv"_s);
    FileLoading::openFile(unattended);
    EXPECT_EQ(unattended.log.lines(),
              (QStringList{u"Ошибка загрузки файла с данными: File is empty"_s,
                           OperationLog::RunSeparator}));
    EXPECT_EQ(window.closed, 1);
}

TEST_F(Loading, WorkbookIsReadOnceAndKeptForTheSheetChoice) {
    // Works on a copy because the test deletes the file later on.
    QFile::copy(QStringLiteral(KX_FIXTURES_DIR "/xls/staff.xls"), dir.file(u"staff.xls"_s));
    ws.state.FilePath = dir.file(u"staff.xls"_s);
    FileLoading::openFile(ws);
    EXPECT_TRUE(ws.sheets.enabled);
    EXPECT_EQ(ws.sheets.names, (QStringList{u"Сотрудники"_s, u"Отдел"_s, u"Пусто"_s}));
    EXPECT_EQ(ws.sheets.current, 0);
    const QStringList firstSheet = cells();
    // A number of 15 digits has to arrive digit for digit, not in an exponent form such as
    // 1.23456789012345E+14.
    EXPECT_TRUE(firstSheet.contains(u"123456789012345"_s));

    // The sheet choice reads from the workbook opened above, not from the file again.
    ASSERT_TRUE(QFile::remove(ws.state.FilePath));
    FileLoading::chooseSheet(ws, 1);
    EXPECT_TRUE(ports.dialogs.errors.isEmpty());
    EXPECT_EQ(ws.sheets.current, 1);
    EXPECT_TRUE(cells().contains(u"B3"_s));
    // Going back must give exactly the first contents, which also shows that no row or cell of the
    // other sheet is left behind.
    FileLoading::chooseSheet(ws, 0);
    EXPECT_EQ(cells(), firstSheet);

    // A sheet the workbook lacks is the reader's error, in the operator's words.
    // The table loaded before stays.
    FileLoading::chooseSheet(ws, 5);
    // The workbook has three sheets, so index 5 does not exist. The current sheet stays 0, which
    // keeps the selector in step with the table still on display.
    EXPECT_EQ(ports.dialogs.errors, QStringList{u"Ошибка иморта таблицы"_s});
    EXPECT_EQ(cells(), firstSheet);
    EXPECT_EQ(ws.sheets.current, 0);

    // A file without a sheet choice leaves the selector off.
    ws.state.FirstLoad = true;
    // FirstLoad was set again just above, so this path is taken directly. Otherwise openFile would
    // ask the dialog, whose queue is empty.
    ws.state.FilePath = csv(u"list.csv"_s, "a;b\r\n");
    FileLoading::openFile(ws);
    EXPECT_FALSE(ws.sheets.enabled);
    EXPECT_TRUE(ws.sheets.names.isEmpty());
}

TEST_F(Loading, PhotoFolderChoiceAndCancel) {
    // With no photo folder stored, the dialog has to start from the data file's folder.
    ws.state.FotoDir.clear();
    ws.state.FileDir = u"/lists/"_s;
    PhotoFolder::choose(ws); // cancelled: starts from FileDir, still logs
    EXPECT_EQ(ports.dialogs.titles.last(), u"Выберите папку с фотографиями"_s);
    EXPECT_EQ(ports.dialogs.startDirs.last(), u"/lists/"_s);
    EXPECT_EQ(ws.log.lines().last(), u"Выбрана директория с фоторафиями: /lists/"_s);

    ports.dialogs.folders.push_back(u"/photos"_s);
    PhotoFolder::choose(ws);
    // The choice "/photos" is stored with a separator at its end and in the platform's own style.
    EXPECT_EQ(ws.state.FotoDir, QDir::toNativeSeparators(u"/photos/"_s));
    EXPECT_EQ(ws.log.lines().last(),
              u"Выбрана директория с фоторафиями: "_s + QDir::toNativeSeparators(u"/photos/"_s));
}

// Staff exported with a header row; the stored mapping was made for
// "Фамилия;Имя;Табельный номер".
struct HeaderLoading : Loading {
    // Static, so that a test can also prepare a second workspace with it. Both maps use the same
    // column keys: column 0 is field 1 under "Фамилия", column 1 is field 2 under "Имя", column 2
    // is field 9 under "Табельный номер". The entries are added from the last column to the first,
    // so results must not depend on the order of adding.
    static void storeMapping(Workspace& w) {
        w.options.HeadrLine = 1;
        for (const auto& [c, i] : {std::pair{u"2"_s, u"9"_s}, {u"1"_s, u"2"_s}, {u"0"_s, u"1"_s}})
            w.state.ComboInd.add(c, i);
        for (const auto& [c, h] :
             {std::pair{u"2"_s, u"Табельный номер"_s}, {u"1"_s, u"Имя"_s}, {u"0"_s, u"Фамилия"_s}})
            w.state.ComboHeaders.add(c, h);
    }
    void SetUp() override {
        // The base set-up has to come first, since it connects the ports and builds the option
        // lists.
        Loading::SetUp();
        storeMapping(ws);
    }
    void load(const QByteArray& bytes) {
        ws.state.FilePath = csv(u"staff.csv"_s, bytes);
        FileLoading::openFile(ws);
    }
};

// The stored places are 0 to field 1, 1 to field 2 and 2 to field 9. In this file the number comes
// first, so following the headers gives 0 to 9, 1 to 1 and 2 to 2. The log counts columns from
// one: "колонку 2" is column index 1.
TEST_F(HeaderLoading, ReorderedColumnsAreMappedByHeader) {
    load("Табельный номер;Фамилия;Имя\r\n1001;Иванов;Иван\r\n");
    EXPECT_EQ(mappingRow().mid(0, 4),
              (QStringList{u"Табельный номер"_s, u"Фамилия"_s, u"Имя"_s, u"Не задано"_s}));
    EXPECT_EQ(ws.log.lines(),
              (QStringList{u"Колонки файла отличаются от сохранённых: сопоставление полей "
                           u"следует заголовкам колонок"_s,
                           u"Поле «Фамилия» перенесено в колонку 2 по заголовку «Фамилия»"_s,
                           u"Поле «Имя» перенесено в колонку 3 по заголовку «Имя»"_s,
                           u"Поле «Табельный номер» перенесено в колонку 1 по заголовку "
                           u"«Табельный номер»"_s}));
    EXPECT_TRUE(ws.state.MappingChanged) << "the new places are stored at close";
    // Field number and header have to move together. If only one of them did, the next load would
    // compare the file with a pair that never existed.
    EXPECT_EQ(ws.state.ComboInd.valueOr(u"0"_s), u"9"_s);
    EXPECT_EQ(ws.state.ComboHeaders.valueOr(u"0"_s), u"Табельный номер"_s);
    EXPECT_TRUE(ws.mappingMarks.isEmpty());

    // A later catalogue rebuild (a connection) restores the followed mapping, not the old.
    rebuildOptionLists(ws);
    EXPECT_EQ(mappingRow().mid(0, 3), (QStringList{u"Табельный номер"_s, u"Фамилия"_s, u"Имя"_s}));
}

// "фамилия " differs from the stored "Фамилия" only in case and a trailing space. That counts as
// the same header, so no field moves and nothing is reported.
TEST_F(HeaderLoading, SameHeadersOrNoHeaderRowLoadAsBefore) {
    for (const int headerLine : {1, 0}) {
        SCOPED_TRACE(headerLine);
        ws.options.HeadrLine = headerLine;
        ws.log.clear();
        // With HeadrLine 0 the first row is data: the positions hold.
        load(headerLine ? "фамилия ;Имя;Табельный номер\r\nИванов;Иван;1001\r\n"
                        : "1001;Иванов;Иван\r\n");
        EXPECT_EQ(mappingRow().mid(0, 3),
                  (QStringList{u"Фамилия"_s, u"Имя"_s, u"Табельный номер"_s}));
        // This stem occurs both in the notice that the columns differ and in the line for each
        // moved field, so neither may be in the log.
        EXPECT_TRUE(ws.log.lines().filter(u"загол"_s).isEmpty())
            << ws.log.lines().join(u'\n').toStdString();
        EXPECT_FALSE(ws.state.MappingChanged);
        EXPECT_FALSE(ws.mappingSuggested);
    }
}

TEST_F(HeaderLoading, LostColumnIsMarkedInteractivelyAndRefusedUnattended) {
    // "Имя" renamed: its column is matched by no stored header and is marked.
    const QByteArray lost = "Табельный номер;Фамилия;Имя сотрудника\r\n1001;Иванов;Иван\r\n";
    // "Имя сотрудника" begins with the stored "Имя" but is not equal to it, and a partial match is
    // not enough to move the field there.
    load(lost);
    EXPECT_EQ(mappingRow().mid(0, 3),
              (QStringList{u"Табельный номер"_s, u"Фамилия"_s, u"Не задано"_s}));
    EXPECT_TRUE(ws.log.lines().contains(u"Заголовок «Имя» поля «Имя» не найден в файле"_s));
    // Marks are keyed by column index. The mark sits on column 2, the one no stored header
    // claimed, and suggested is false because it reports a loss and proposes nothing.
    ASSERT_EQ(ws.mappingMarks.keys(), QList<int>{2});
    EXPECT_FALSE(ws.mappingMarks[2].suggested);
    EXPECT_EQ(ws.mappingMarks[2].text, u"Заголовок «Имя» поля «Имя» не найден в файле"_s);
    EXPECT_EQ(ports.window.closed, 0);

    // Unattended: nothing is imported, LastUpdate stays, the log is saved, the run ends.
    Workspace night;
    // Ports of its own keep the window's close count apart from the interactive load above.
    ScriptedPorts nightPorts;
    night.setPorts(&nightPorts.pump, &nightPorts.progress, &nightPorts.dialogs, &nightPorts.window);
    night.state.AutoMode = true;
    // Preset so that a change would show. The start check compares LastUpdate with the file's
    // time, so moving it after a refused import could make the next run skip the file.
    night.state.LastUpdate = u"19.12.2026 6:00:00"_s;
    storeMapping(night);
    night.state.FilePath = csv(u"night.csv"_s, lost);
    FileLoading::openFile(night);
    // Only the last two lines are compared, because lines about the moved columns may come before
    // them.
    EXPECT_EQ(night.log.lines().mid(night.log.lines().size() - 2),
              (QStringList{u"Автоматический импорт не выполнен: в файле нет колонок с "
                           u"заголовками Имя"_s,
                           OperationLog::RunSeparator}));
    EXPECT_EQ(nightPorts.window.closed, 1);
    EXPECT_TRUE(night.closeRequested());
    EXPECT_EQ(night.state.LastUpdate, u"19.12.2026 6:00:00"_s);
    EXPECT_TRUE(dir.exists(OperationLog::DateTag() + u"_Log.txt"_s));
}

// "Ф.И.О." and "Таб. №" are recognised although they are not spelled like the field names, while
// "№" and "Стаж" get no suggestion. Nothing is stored until the operator makes a choice, so an
// unconfirmed guess cannot become the saved mapping.
TEST_F(Loading, NewFileIsSuggestedItsMappingUntilTheOperatorConfirms) {
    ws.options.HeadrLine = 1;
    ws.state.FilePath = csv(u"new.csv"_s, "№;Ф.И.О.;Таб. №;Стаж\r\n1;Иванов Иван;1001;3\r\n");
    FileLoading::openFile(ws);
    EXPECT_EQ(mappingRow().mid(0, 4),
              (QStringList{u"Не задано"_s, u"ФИО"_s, u"Табельный номер"_s, u"Не задано"_s}));
    EXPECT_TRUE(ws.mappingSuggested);
    ASSERT_EQ(ws.mappingMarks.keys(), (QList<int>{1, 2}));
    EXPECT_TRUE(ws.mappingMarks[2].suggested);
    EXPECT_EQ(ws.mappingMarks[2].text, u"Предложено по заголовку «Таб. №»"_s);
    EXPECT_FALSE(ws.state.MappingChanged) << "a suggestion is not an edit";
    EXPECT_TRUE(ws.state.ComboInd.isEmpty());

    // A catalogue rebuild (a connection) makes the suggestion again.
    rebuildOptionLists(ws);
    EXPECT_EQ(ws.table.cell(2, 0), u"Табельный номер"_s);
    EXPECT_TRUE(ws.mappingSuggested);

    // A choice in the mapping row confirms it: the whole row is the operator's mapping.
    MainCommands::chooseMapping(ws, 3, u"Комментарий"_s);
    EXPECT_FALSE(ws.mappingSuggested);
    EXPECT_TRUE(ws.mappingMarks.isEmpty());
    EXPECT_TRUE(ws.state.MappingChanged);
    // Only column 3 was chosen by hand, yet column 2 is stored with its suggested field 9 as well.
    EXPECT_EQ(ws.state.ComboInd.valueOr(u"2"_s), u"9"_s);
    EXPECT_EQ(ws.state.ComboInd.valueOr(u"3"_s), u"8"_s);
}

// Suggestions need an interactive run and a file with no mapped column. The stored entry is field
// 1 wherever it is used. At column 1 it lies within the two-column file and blocks suggestions,
// even though "Фамилия" heads column 0. At column 7 it lies outside the file and does not count.
TEST_F(Loading, NoSuggestionUnattendedOrWhenTheFileIsMapped) {
    const QByteArray file = "Фамилия;Табельный номер\r\nИванов;1001\r\n";
    const struct {
        const char* name;
        bool autoMode;
        QString storedColumn; // mapped in ComboInd, empty for nothing
        QStringList mapping;
    } cases[] = {
        {"unattended", true, {}, {u"Не задано"_s, u"Не задано"_s}},
        {"a stored entry for the file's columns", false, u"1"_s, {u"Не задано"_s, u"Фамилия"_s}},
        {"stored entries beyond the file only: suggested",
         false,
         u"7"_s,
         {u"Фамилия"_s, u"Табельный номер"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new workspace for each row, since a finished load changes FirstLoad and the mapping
        // state.
        Workspace w;
        w.options.HeadrLine = 1;
        w.state.AutoMode = c.autoMode;
        if (!c.storedColumn.isEmpty())
            w.state.ComboInd.add(c.storedColumn, u"1"_s);
        w.state.FilePath = csv(u"f.csv"_s, file);
        FileLoading::openFile(w);
        EXPECT_EQ(QStringList({w.table.cell(0, 0), w.table.cell(1, 0)}), c.mapping);
        EXPECT_FALSE(w.state.MappingChanged);
    }
}
