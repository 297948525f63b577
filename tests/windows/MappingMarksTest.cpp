// The mapping row shows what a load did with the headers: entries suggested for a new file
// and the place of a stored field whose header the file lacks.
#include "database/Sandbox.h"
#include "support/MainWindowHarness.h"
#include "support/ScriptedPorts.h"
#include "windows/TForm1.h"
#include "windows/WorkingTableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A main window connected to a fresh sandbox database. Members are initialised in declaration
// order, which must stay: db is built from data, and ws refers into h. Destruction runs the other
// way, so the window goes before the folder that holds its database and lists.
struct MarkedWindow {
    TempFolder data;
    QString db = data.file(u"acs.db"_s);
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();

    // One header row, as the settings hold it.
    explicit MarkedWindow(const QString& sections) : h(u"HeadrLine=1\n"_s + sections) {
        // The database file has to exist and the connection string has to be in the options before
        // connectDatabase() is called.
        EXPECT_TRUE(KordonixDB::Sandbox::create(db, true));
        ws.options.ConectionStringKX = u"Provider=SQLite;Data Source="_s + db;
        ws.commands.connectDatabase();
        h.form().show();
    }
    void open(const QByteArray& csv) {
        ws.state.FilePath = data.write(u"staff.csv"_s, csv);
        ws.state.FirstLoad = true; // the stored file, without a dialog
        ws.commands.openFile();
        // Lets pending events run, so that the drop-downs are read in their settled state.
        QApplication::processEvents();
    }
    // Fetched from the view at each call, so no pointer is kept across a load. The result is null
    // where the cell has no drop-down, which is why the tests assert one before reading colours or
    // texts.
    QComboBox* combo(int column) {
        auto* row = h.find<QTableView>(u"MappingRowView"_s);
        return qobject_cast<QComboBox*>(row->indexWidget(row->model()->index(0, column)));
    }
    QColor colour(int column) { return combo(column)->palette().color(QPalette::Button); }
    void screenshot(const QString& name) {
        // Goes to the system's temporary directory, not to the test's own folder.
        const QString path = QDir::temp().filePath(name);
        EXPECT_TRUE(h.form().grab().save(path)) << path.toStdString();
        std::printf("screenshot: %s\n", qPrintable(path));
    }
};

} // namespace

TEST(MappingMarks, SuggestionIsShownAsSuchUntilAChoice) {
    MarkedWindow w({});
    // Nothing is stored for this file, so the entries come from its headers: "Таб. №" in column 3
    // suggests "Табельный номер". Column 0, headed "№", gets no suggestion and therefore no mark.
    w.open("№;Фамилия;Имя;Таб. №;Отдел;Стаж\r\n1;Иванов;Иван;1001;Склад;3\r\n");
    ASSERT_NE(w.combo(1), nullptr);
    EXPECT_EQ(w.combo(1)->currentText(), u"Фамилия"_s);
    EXPECT_EQ(w.combo(3)->currentText(), u"Табельный номер"_s);
    EXPECT_EQ(w.combo(4)->currentText(), u"Группа\\Путь"_s);
    EXPECT_EQ(w.colour(3), WorkingTableModel::suggestedColor());
    EXPECT_EQ(w.combo(3)->toolTip(), u"Предложено по заголовку «Таб. №»"_s);
    EXPECT_NE(w.colour(0), WorkingTableModel::suggestedColor());
    EXPECT_EQ(w.combo(0)->toolTip(), QString());
    w.screenshot(u"kximport-mapping-suggested.png"_s);

    // A choice confirms the row: the marks go, and the suggestion is stored at close.
    w.combo(5)->setCurrentIndex(8);
    // The choice is made in column 5 but the mark is checked in column 3: one choice confirms the
    // whole row.
    Q_EMIT w.combo(5)->activated(8);
    QApplication::processEvents();
    EXPECT_NE(w.colour(3), WorkingTableModel::suggestedColor());
    EXPECT_EQ(w.combo(3)->toolTip(), QString());
    w.h.find<QToolButton>(u"RzToolButton3"_s)->click();
    const QByteArray ini = w.h.folder().read(u"DoziVuvaviRevav.ini"_s);
    // Column 3 with entry 9, "Табельный номер", which nobody picked by hand: the confirmed
    // suggestion is saved like a choice.
    EXPECT_TRUE(ini.contains("3=9\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("[ComboHeaders]")) << ini.toStdString();
}

TEST(MappingMarks, ColumnsNoStoredHeaderMatchedAreMarked) {
    // The stored fields follow their headers, not their column numbers. "Табельный номер" moves
    // from column 2 to 0 and "Фамилия" from 0 to 1. The stored header "Имя" is missing from the
    // file, so column 2, "Стаж", stays unassigned and carries the mark.
    MarkedWindow w(u"[ComboInd]\n2=9\n1=2\n0=1\n[ComboHeaders]\n2=Табельный номер\n1=Имя\n"
                   u"0=Фамилия\n"_s);
    w.open("Табельный номер;Фамилия;Стаж\r\n1001;Иванов;3\r\n");
    ASSERT_NE(w.combo(1), nullptr);
    EXPECT_EQ(w.combo(0)->currentText(), u"Табельный номер"_s);
    EXPECT_EQ(w.combo(1)->currentText(), u"Фамилия"_s);
    EXPECT_EQ(w.combo(2)->currentText(), u"Не задано"_s);
    EXPECT_EQ(w.colour(2), WorkingTableModel::unmatchedColor());
    EXPECT_EQ(w.combo(2)->toolTip(), u"Заголовок «Имя» поля «Имя» не найден в файле"_s);
    EXPECT_NE(w.colour(0), WorkingTableModel::unmatchedColor());
    EXPECT_NE(w.colour(1), WorkingTableModel::unmatchedColor());
    w.screenshot(u"kximport-mapping-unmatched.png"_s);
}
