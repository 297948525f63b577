/*
 * Drives the main window through its real widgets: a test builds a MainWindowHarness from settings
 * text, looks controls up by object name, clicks or types into them, and compares the outcome with
 * the Workspace behind the form. Settings text fills the options and the controls, control changes
 * go straight into the options, and closing the window writes the settings file. Loading goes
 * through ws.commands.openFile(), which leaves the mapping row at table row 0 and the file's rows
 * beneath it. The workspace table is addressed as (column, row), while the grid's model takes
 * (row, column), so the same cell appears with its numbers swapped.
 */
#include "database/Sandbox.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "support/MainWindowHarness.h"
#include "windows/MappingDelegate.h"
#include "windows/TForm1.h"
#include "windows/WorkingTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(MainWindow, CaptionPanelsAndNamedControls) {
    MainWindowHarness h;
    EXPECT_EQ(h.form().windowTitle(),
              u"Импорт в Kordonix данных из файлов Xls, Xlsx, Csv, Xml ver. 25.1"_s);
    const std::pair<const char16_t*, const char16_t*> named[] = {
        {u"RzToolButton1", u"Перенести данные"},
        {u"RzToolButton2", u"Остановить перенос"},
        {u"RzToolButton3", u"Выход"},
        {u"RzBitBtn1", u"Открыть файл"},
        {u"RzBitBtn2", u"Подключить БД KX"},
        {u"RzBitBtn3", u"Изменить параметры"},
        {u"RzBitBtn4", u"Проверить"},
        {u"RzBitBtn8", u"Анализ по посещаемости"},
    };
    for (const auto& [name, caption] : named) {
        auto* b = h.find<QAbstractButton>(QString::fromUtf16(name));
        // Fatal on null because the next check dereferences the button.
        ASSERT_NE(b, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(b->text(), QString::fromUtf16(caption));
    }
    for (const char16_t* name : {u"RzComboBox1", u"RzSpinEdit1", u"Memo1", u"RzClockStatus1",
                                 u"AdvStringGrid1", u"RzBitBtn10", u"Edit1"})
        EXPECT_NE(h.find<QWidget>(QString::fromUtf16(name)), nullptr)
            << QString::fromUtf16(name).toStdString();

    // QStringList::contains() compares whole strings, so the trailing space in some of the entries
    // below is part of the expected caption.
    const QStringList captions = h.captions();
    for (const char16_t* c :
         {u"Параметры подключения", u"Параметры импорта", u"Анализ базы",
          u"Подключение к серверу KX", u"Доп. функции", u"Адреc сервера KX",
          u"Не выводить окно Блокировки\\Удаления", u"Экспорт фотографий для заданных сотр. ",
          u"Импорт фотографий по Id ", u"Поиск отсутств. в списке",
          u"Администрирование по списку таб."})
        EXPECT_TRUE(captions.contains(QString::fromUtf16(c)))
            << QString::fromUtf16(c).toStdString();
    // The accelerator marker is doubled so that the final "&" shows.
    EXPECT_EQ(h.find<QLabel>(u"LabelSeparator"_s)->text(),
              u"Признак блокировки - 1\nCимвол разделитель для групп - &&"_s);
    // No workbook has been loaded yet, so there is no sheet to choose.
    EXPECT_FALSE(h.find<QComboBox>(u"RzComboBox1"_s)->isEnabled());
}

TEST(MainWindow, ControlsShowTheLoadedSettingsAndWriteBackAtOnce) {
    // The header row count is shown by RzSpinEdit1; the other keys belong to controls of the same
    // name. A key format is stored as the index of its entry, so key1Format=2 must show "Bolid".
    MainWindowHarness h(
        u"SyncEmpGroup=1\r\nBlockEmp=1\r\nPeriod=7\r\nHeadrLine=3\r\nkey1Format=2\r\nLogin=op\r\n"_s);
    Options& o = h.form().workspace().options;
    EXPECT_TRUE(h.find<QCheckBox>(u"SyncEmpGroup"_s)->isChecked());
    EXPECT_TRUE(h.find<QRadioButton>(u"BlockEmp"_s)->isChecked());
    EXPECT_FALSE(h.find<QRadioButton>(u"BlockEmpDelete"_s)->isChecked());
    EXPECT_EQ(h.find<QSpinBox>(u"Period"_s)->value(), 7);
    EXPECT_EQ(h.find<QSpinBox>(u"RzSpinEdit1"_s)->value(), 3);
    EXPECT_EQ(h.find<QComboBox>(u"key1Format"_s)->currentText(), u"Bolid"_s);
    EXPECT_EQ(h.find<QLineEdit>(u"Login"_s)->text(), u"op"_s);
    EXPECT_EQ(h.find<QLineEdit>(u"Pass"_s)->echoMode(), QLineEdit::Password);

    // SyncEmpGroup was loaded as 1, so one click clears it. The option is read right after the
    // click, with no save or apply step in between.
    h.find<QCheckBox>(u"SyncEmpGroup"_s)->click();
    EXPECT_FALSE(o.SyncEmpGroup);
    // The two radios express one option: picking BlockEmpDelete must both clear options.BlockEmp
    // and uncheck its partner.
    h.find<QRadioButton>(u"BlockEmpDelete"_s)->click();
    EXPECT_FALSE(o.BlockEmp);
    EXPECT_FALSE(h.find<QRadioButton>(u"BlockEmp"_s)->isChecked());
    // The option holds the entry's index as text, hence "3" and not the caption of the format.
    h.find<QComboBox>(u"DateFormat"_s)->setCurrentIndex(3);
    EXPECT_EQ(o.DateFormat.value(), u"3"_s);
    // TelName is absent from the settings above, so the expected text is the initial "Телефон"
    // with the typed character appended.
    QTest::keyClicks(h.find<QLineEdit>(u"TelName"_s), u"2"_s);
    EXPECT_EQ(o.TelName, u"Телефон2"_s);
}

TEST(MainWindow, AnalysisRadiosMayAllBeOffUntilOneIsClicked) {
    MainWindowHarness h(u"DateFind=0\r\nLastFind=0\r\nPeriodFind=0\r\n"_s);
    auto* date = h.find<QRadioButton>(u"DateFind"_s);
    auto* last = h.find<QRadioButton>(u"LastFind"_s);
    EXPECT_FALSE(date->isChecked() || last->isChecked() ||
                 h.find<QRadioButton>(u"PeriodFind"_s)->isChecked());
    // LastFind is clicked first so that the click on DateFind has something to switch off. The
    // options are then checked as well, since both flags must follow, not just the one that was
    // turned on.
    last->click();
    date->click();
    EXPECT_TRUE(date->isChecked());
    EXPECT_FALSE(last->isChecked());
    EXPECT_TRUE(h.form().workspace().options.DateFind);
    EXPECT_FALSE(h.form().workspace().options.LastFind);
}

TEST(MainWindow, PhotoModeEnablesMaskAndFolder) {
    MainWindowHarness h;
    auto* mode = h.find<QComboBox>(u"ConditionalFotoRules"_s);
    // Mode 1 enables the mask alone, 3 and 4 enable mask and folder, 0 and 5 neither. Ending with
    // 5 after 4 also checks that both controls are disabled again.
    struct Case {
        int mode;
        bool mask, folder;
    } cases[] = {
        {0, false, false}, {1, true, false}, {3, true, true}, {4, true, true}, {5, false, false}};
    for (const Case& c : cases) {
        mode->setCurrentIndex(c.mode);
        EXPECT_EQ(h.find<QLineEdit>(u"MaskFileFoto"_s)->isEnabled(), c.mask) << c.mode;
        EXPECT_EQ(h.find<QWidget>(u"RzBitBtn10"_s)->isEnabled(), c.folder) << c.mode;
    }
}

TEST(MainWindow, LockControlAndTheClockDoubleClick) {
    MainWindowHarness h(u"LockControl=1\r\n"_s);
    // isVisible() is true only when the ancestors are shown too, so the positive checks after the
    // double click need the harness window itself to be shown.
    auto visible = [&](const char16_t* panel) {
        return h.find<QWidget>(QString::fromUtf16(panel))->isVisible();
    };
    EXPECT_FALSE(visible(u"panelConnection") || visible(u"panelImport") ||
                 visible(u"panelAnalysis") || visible(u"panelServer"));
    EXPECT_FALSE(h.find<QWidget>(u"SideBar"_s)->isEnabled());
    EXPECT_FALSE(h.find<QWidget>(u"AdvStringGrid1"_s)->isEnabled());
    EXPECT_FALSE(h.find<QToolButton>(u"RzToolButton1"_s)->isEnabled());
    // Exit must stay usable under the lock, or the operator could not leave by the tool bar.
    EXPECT_TRUE(h.find<QToolButton>(u"RzToolButton3"_s)->isEnabled());

    // Double-clicking the clock lifts the lock, but only the connection and import panels come
    // back; the analysis and server panels remain hidden.
    QTest::mouseDClick(h.find<QWidget>(u"RzClockStatus1"_s), Qt::LeftButton);
    EXPECT_TRUE(visible(u"panelConnection") && visible(u"panelImport"));
    EXPECT_FALSE(visible(u"panelAnalysis") || visible(u"panelServer"));
    EXPECT_TRUE(h.find<QWidget>(u"SideBar"_s)->isEnabled());
    EXPECT_TRUE(h.find<QToolButton>(u"RzToolButton2"_s)->isEnabled());
}

TEST(MainWindow, LogPaneFollowsTheModelAndDoubleClickEmptiesIt) {
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    ws.log.add(u"первая"_s);
    ws.log.add(u"вторая"_s);
    auto* memo = h.find<QPlainTextEdit>(u"Memo1"_s);
    EXPECT_EQ(memo->toPlainText(), u"первая\nвторая"_s);
    // The event is sent to the viewport because a scroll area receives mouse input there, not on
    // the outer widget. The model is checked first, then the pane that mirrors it.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(ws.log.count(), 0);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(MainWindow, StopSetsTheFlagAndExitClosesWithSettingsSaved) {
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    // No run is active here; the button sets the flag regardless.
    h.find<QToolButton>(u"RzToolButton2"_s)->click();
    EXPECT_TRUE(ws.state.StopRequested);
    // The option is changed in the workspace, not through its control. Exit has to close the
    // window and leave a settings file that has the Login key; the stored value is not compared.
    ws.options.Login = u"после"_s;
    h.find<QToolButton>(u"RzToolButton3"_s)->click();
    EXPECT_FALSE(h.form().isVisible());
    EXPECT_TRUE(h.folder().exists(u"DoziVuvaviRevav.ini"_s));
    EXPECT_TRUE(h.folder().read(u"DoziVuvaviRevav.ini"_s).contains("Login="));
}

TEST(MainWindow, StartSequenceRunsOnceAfterTheDelay) {
    MainWindowHarness h({}, {}, MainWindowHarness::Start::Run);
    Workspace& ws = h.form().workspace();
    EXPECT_EQ(ws.log.count(), 0);
    // Together the two waits bracket the delay: nothing may be logged by 1000 ms, and something
    // must be by about 1900 ms.
    QTest::qWait(1000);
    EXPECT_EQ(ws.log.count(), 0);
    QTest::qWait(900);
    ASSERT_GT(ws.log.count(), 0);
    EXPECT_TRUE(ws.log.lines().first().startsWith(u"---------- "_s));
    const int n = ws.log.count();
    // A repeating timer with a period of up to 1700 ms would fire again within this wait and add
    // lines, so an unchanged count shows a single run.
    QTest::qWait(1700);
    EXPECT_EQ(ws.log.count(), n);
}

TEST(MainWindow, MappingRowOffersTheCatalogueAndAChoiceMarksTheMappingChanged) {
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    EXPECT_EQ(ws.table.columnCount(), 33) << "before any load: one column per entry but the first";
    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    // The drop-downs of the mapping row are permanent index widgets, so the view hands them out
    // without an editor being opened. The model index is row 0, column 4, the cell that the table
    // calls (4, 0).
    auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(grid->model()->index(0, 4)));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 34);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), u"Не задано"_s);
    EXPECT_FALSE(ws.state.MappingChanged);
    combo->setCurrentIndex(9);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to stand in for the operator.
    Q_EMIT combo->activated(9);
    EXPECT_EQ(ws.table.cell(4, 0), u"Табельный номер"_s);
    EXPECT_TRUE(ws.state.MappingChanged);
}

namespace {
// KX_FIXTURES_DIR must be defined as a narrow string literal by the build; the name may include a
// subfolder, as in "xls/staff.xls".
QString fixture(const QString& name) {
    return QString::fromUtf8(KX_FIXTURES_DIR) + u'/' + name;
}
} // namespace

TEST(MainWindow, WorkbookSheetsHeaderRowsAndTheStoredMapping) {
    // Maps column c to catalogue entry c + 1, from 0=1 up to 9=10. The sheet has five columns, so
    // the entries for columns 5 to 9 have nowhere to go and must not widen the table.
    QString combo;
    for (int c = 0; c <= 9; ++c)
        combo += u"%1=%2\r\n"_s.arg(c).arg(c + 1);
    // The plain keys precede [ComboInd], since a key written after that header would belong to its
    // section.
    MainWindowHarness h(u"FilePath="_s + fixture(u"xls/staff.xls"_s) +
                        u"\r\nHeadrLine=2\r\n[ComboInd]\r\n"_s + combo);
    Workspace& ws = h.form().workspace();
    ws.commands.openFile();

    auto* sheets = h.find<QComboBox>(u"RzComboBox1"_s);
    EXPECT_TRUE(sheets->isEnabled());
    ASSERT_EQ(sheets->count(), 3);
    EXPECT_EQ(sheets->itemText(2), u"Пусто"_s);
    EXPECT_EQ(sheets->currentIndex(), 0);
    EXPECT_EQ(ws.table.columnCount(), 5);
    EXPECT_EQ(ws.table.cell(0, 1), u"Таб. номер"_s);
    EXPECT_EQ(ws.table.cell(4, 0), u"Адрес прожив."_s) << "stored entries of columns 0..4 only";
    EXPECT_EQ(ws.table.cell(0, 0), u"Фамилия"_s);

    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    // A header row is recognised by having a background brush at all, whatever its colour. With
    // HeadrLine=2 these are rows 1 and 2; row 0 is the mapping row and row 3 is already data.
    auto coloured = [&](int row) {
        return grid->model()->index(row, 0).data(Qt::BackgroundRole).isValid();
    };
    EXPECT_TRUE(coloured(1) && coloured(2));
    EXPECT_FALSE(coloured(3) || coloured(0));
    // Changing the count recolours the loaded sheet at once, without loading it again.
    h.find<QSpinBox>(u"RzSpinEdit1"_s)->setValue(1);
    EXPECT_TRUE(coloured(1));
    EXPECT_FALSE(coloured(2));

    sheets->setCurrentIndex(1);
    Q_EMIT sheets->activated(1);
    EXPECT_EQ(ws.sheets.current, 1);
    for (int c = 0; c < ws.table.columnCount(); ++c)
        EXPECT_EQ(ws.table.cell(c, 0), u"Не задано"_s) << "a fresh mapping row";
    // With the mapping row at 0, sheet row n sits at table row n, so column 1, row 3 is
    // spreadsheet cell B3.
    EXPECT_EQ(ws.table.cell(1, 3), u"B3"_s);
    sheets->setCurrentIndex(2);
    Q_EMIT sheets->activated(2);
    EXPECT_EQ(ws.table.rowCount(), 1) << "the empty sheet leaves only the mapping row";
}

TEST(MainWindow, LoadingAnotherFormatDisablesTheSheetSelector) {
    MainWindowHarness h(u"FilePath="_s + fixture(u"xls/staff.xls"_s) + u"\r\n"_s);
    Workspace& ws = h.form().workspace();
    // The workbook is loaded first so that the selector is enabled and filled, and the later
    // checks see it being reset.
    ws.commands.openFile();
    EXPECT_TRUE(h.find<QComboBox>(u"RzComboBox1"_s)->isEnabled());
    const QString csv = h.folder().write(u"list.csv"_s, "a;b\r\n");
    ws.dialogFileName.clear();
    // With FirstLoad set, openFile() takes FilePath as it stands instead of asking for a file.
    ws.state.FirstLoad = true;
    ws.state.FilePath = csv;
    ws.commands.openFile();
    EXPECT_FALSE(h.find<QComboBox>(u"RzComboBox1"_s)->isEnabled());
    EXPECT_EQ(h.find<QComboBox>(u"RzComboBox1"_s)->count(), 0);
}

TEST(MainWindow, MappingChoiceReachesTheSettingsAtCloseWhenConnected) {
    TempFolder data;
    const QString db = data.file(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    const QString csv = data.write(u"list.csv"_s, "Иванов;1001\r\n");
    MainWindowHarness h(u"FilePath="_s + csv + u"\r\n[ComboInd]\r\n0=1\r\n"_s);
    // Written after the window was built, so the running form has not picked the connection string
    // up; the lines below read it from the file and place it in the options.
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(h.folder().path(), db));
    Workspace& ws = h.form().workspace();
    ws.options.ConectionStringKX = IniFile::load(h.folder().file(u"DoziVuvaviRevav.ini"_s))
                                       .readString(u"settings"_s, u"ConectionStringKX"_s, {});
    // The settings file holds the string in protected form, and connecting needs the plain text.
    ws.options.ConectionStringKX = Secrets::unprotect(ws.options.ConectionStringKX).text;
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    ws.commands.openFile();
    ASSERT_EQ(ws.table.cell(0, 0), u"Фамилия"_s);

    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(grid->model()->index(0, 1)));
    ASSERT_NE(combo, nullptr);
    // Column 1 has no stored entry, so this choice must be added at close while the stored 0=1 is
    // kept.
    combo->setCurrentIndex(9);
    Q_EMIT combo->activated(9);
    h.find<QToolButton>(u"RzToolButton3"_s)->click();

    const IniFile saved = IniFile::load(h.folder().file(u"DoziVuvaviRevav.ini"_s));
    EXPECT_EQ(saved.readString(u"ComboInd"_s, u"0"_s, {}), u"1"_s);
    EXPECT_EQ(saved.readString(u"ComboInd"_s, u"1"_s, {}), u"9"_s);
    EXPECT_TRUE(saved.hasSection(u"ComboInd"_s));
}

TEST(MainWindow, CellPicturesGetRoomForTheirDisplayedSize) {
    MainWindowHarness h(u"FilePath="_s + fixture(u"xls/lo_pictures.xls"_s) + u"\r\n"_s);
    Workspace& ws = h.form().workspace();
    ws.commands.openFile();
    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    // Counted so that a load without pictures fails at the end instead of passing with an empty
    // loop.
    int pictures = 0;
    ws.table.forEachPicture([&](int c, int r, const CellPicture& p) {
        ++pictures;
        EXPECT_GE(grid->rowHeight(r), p.size.height());
        EXPECT_GE(grid->columnWidth(c), p.size.width());
        EXPECT_FALSE(grid->model()->index(r, c).data(Qt::DecorationRole).isNull());
    });
    EXPECT_EQ(pictures, 2);
}

// Fitting the columns measures a bounded prefix of each cell: a column holding a
// multi-megabyte cell gets the width of that cell's first characters, the grid shows a
// prefix, and the cell itself stays whole.
TEST(MainWindow, ColumnsFitTheMeasuredPrefixOfAHugeCell) {
    const QString unit = u"Иванов Пётр Сергеевич, "_s;
    // Integer division gives a whole number of units, a little over four million characters at
    // most. The commas inside are harmless because the fields are separated by semicolons.
    const QString huge = unit.repeated(4 * 1024 * 1024 / unit.size());
    // Exactly as long as the part that gets measured. Placed in column 1 beside the huge cell in
    // column 0, it must produce the same width if nothing past that length is measured.
    const QString prefix = huge.left(MappingDelegate::kMeasuredLength);
    TempFolder data;
    const QString csv =
        data.write(u"huge.csv"_s, (u"a;b\r\n"_s + huge + u';' + prefix + u"\r\n"_s).toUtf8());
    MainWindowHarness h(u"FilePath="_s + csv + u"\r\n"_s);
    Workspace& ws = h.form().workspace();
    ws.commands.openFile();
    // The line "a;b" is table row 1, so the long cell is in row 2.
    ASSERT_EQ(ws.table.cell(0, 2), huge);

    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    EXPECT_EQ(grid->columnWidth(0), grid->columnWidth(1));
    // The grid paints a prefix; editing and the import get the whole text.
    EXPECT_EQ(grid->model()->index(2, 0).data(Qt::DisplayRole).toString(),
              huge.left(WorkingTableModel::kDisplayedCellLength) + u'…');
    EXPECT_EQ(grid->model()->index(2, 0).data(Qt::EditRole).toString(), huge);
    // Shown without an ellipsis, which requires the measured length not to exceed the displayed
    // length.
    EXPECT_EQ(grid->model()->index(2, 1).data(Qt::DisplayRole).toString(), prefix);
}
