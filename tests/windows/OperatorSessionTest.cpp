// What the operator sets up in the main window stays as set within a session.
#include "database/Sandbox.h"
#include "support/MainWindowHarness.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "windows/TForm1.h"
#include "windows/WidgetPorts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The main window over a sandbox database, connected, with scripted dialogs where a test
// answers them and the window's own elsewhere.
struct Session {
    // Declaration order matters: db is built from data, and ws refers into h.
    TempFolder data;
    QString db = data.file(u"acs.db"_s);
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    ScriptedDialogs dialogs;
    QtEventPump pump;

    // Uses EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor. A failed connection is therefore reported, but the test body still runs.
    Session() {
        EXPECT_TRUE(KordonixDB::Sandbox::create(db, true));
        ws.options.ConectionStringKX = u"Provider=SQLite;Data Source="_s + db;
        ws.commands.connectDatabase();
        EXPECT_TRUE(ws.state.DatabaseConnected);
    }
    // Kept as a member because setPorts() receives a bare pointer; stays empty until
    // scriptDialogs() is called.
    std::unique_ptr<ProgressBarPort> progress;
    // After this call, questions and file choices are answered from the queues in dialogs.
    // Progress still goes to the window's own bar, so a test can read it there. A test that wants
    // the real dialogs leaves the call out.
    void scriptDialogs() {
        progress = std::make_unique<ProgressBarPort>(h.find<QProgressBar>(u"ProgressBar"_s));
        ws.setPorts(&pump, progress.get(), &dialogs, &h.form());
    }
    // Writes rows without a header line and returns the path. Row r holds a surname ending in r
    // and the number 5000 + r: three rows run from "Фамилия0;5000;Имя" to "Фамилия2;5002;Имя".
    QString csv(const QString& name, int rows) {
        QByteArray bytes;
        for (int r = 0; r < rows; ++r)
            bytes +=
                "Фамилия" + QByteArray::number(r) + ";" + QByteArray::number(5000 + r) + ";Имя\r\n";
        return data.write(name, bytes);
    }
    QComboBox* mappingCombo(int column) {
        auto* grid = h.find<QTableView>(u"MappingRowView"_s);
        return qobject_cast<QComboBox*>(grid->indexWidget(grid->model()->index(0, column)));
    }
    // Acts as the operator's choice: setCurrentIndex() alone does not emit activated(), so it is
    // emitted here. The column must have a drop-down, since the pointer is not checked.
    void choose(int column, int entry) {
        QComboBox* c = mappingCombo(column);
        c->setCurrentIndex(entry);
        Q_EMIT c->activated(entry);
    }
};

} // namespace

TEST(OperatorSession, ASecondFileWithTheSameLayoutKeepsTheMappingMadeOnScreen) {
    Session s;
    s.scriptDialogs();
    const QString first = s.csv(u"first.csv"_s, 3);
    // One row longer than the first file with the same columns, so the two loads can be told apart
    // while the layout stays equal.
    const QString second = s.csv(u"second.csv"_s, 4);
    s.dialogs.files.push_back(first);
    s.ws.commands.openFile();
    ASSERT_EQ(s.ws.table.cell(0, 1), u"Фамилия0"_s);
    s.choose(0, 1); // "Фамилия"
    s.choose(1, 9); // "Табельный номер"

    s.dialogs.files.push_back(second);
    s.ws.commands.openFile();
    // Table row 4 exists only in the second file, which shows that the new data was loaded under
    // the kept mapping.
    EXPECT_EQ(s.ws.table.cell(0, 4), u"Фамилия3"_s);
    EXPECT_EQ(s.ws.table.cell(0, 0), u"Фамилия"_s);
    EXPECT_EQ(s.ws.table.cell(1, 0), u"Табельный номер"_s);
    EXPECT_EQ(s.mappingCombo(1)->currentText(), u"Табельный номер"_s);

    // The dialog cancelled: the chosen file again, with the mapping of the moment.
    s.choose(2, 2); // "Имя"
    s.ws.commands.openFile();
    // Two answers were queued for three dialogs, so the last one counts as cancelled.
    EXPECT_EQ(s.dialogs.titles.size(), 3);
    EXPECT_EQ(s.ws.table.cell(2, 0), u"Имя"_s);
    EXPECT_EQ(s.ws.table.cell(1, 0), u"Табельный номер"_s);

    // It reaches the settings at close as before.
    s.h.find<QToolButton>(u"RzToolButton3"_s)->click();
    const QByteArray ini = s.h.folder().read(u"DoziVuvaviRevav.ini"_s);
    EXPECT_TRUE(ini.contains("0=1\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("1=9\r\n"));
    EXPECT_TRUE(ini.contains("2=2\r\n"));
}

TEST(OperatorSession, AReconnectKeepsTheKeyFormatsChosenOnScreen) {
    Session s;
    s.scriptDialogs();
    auto* k1 = s.h.find<QComboBox>(u"key1Format"_s);
    auto* k2 = s.h.find<QComboBox>(u"key2Format"_s);
    // The entry is found by its text, so the test does not depend on its position in the list.
    k1->setCurrentIndex(k1->findText(u"Hex"_s));
    k2->setCurrentIndex(k2->findText(u"Hex"_s));
    ASSERT_EQ(s.ws.options.key1Format.text(), u"Hex"_s);

    // The dialog hands back the string already in use, so this is a reconnect to the same database
    // and nothing else changes.
    s.dialogs.connectionStrings.push_back(s.ws.options.ConectionStringKX);
    s.h.find<QPushButton>(u"RzBitBtn3"_s)->click(); // "Изменить параметры", OK
    ASSERT_TRUE(s.ws.state.DatabaseConnected);
    EXPECT_EQ(s.dialogs.connectionSeeds.size(), 1);
    EXPECT_EQ(k1->currentText(), u"Hex"_s);
    EXPECT_EQ(k2->currentText(), u"Hex"_s);
    EXPECT_EQ(s.ws.options.key1Format.value(), u"1"_s);
    // The second way to reconnect, without the dialog, must keep the formats as well.
    s.h.find<QPushButton>(u"RzBitBtn2"_s)->click(); // "Подключить БД KX"
    EXPECT_EQ(k1->currentText(), u"Hex"_s);
}

TEST(OperatorSession, EscapeInTheDataSourceDialogKeepsTheConnectionAndTheString) {
    Session s; // the window's own dialogs
    const QString stored = s.ws.options.ConectionStringKX;
    const QString version = s.h.find<QLineEdit>(u"Edit1"_s)->text();
    ASSERT_EQ(version, u"Версия БД 3.2.15"_s);
    QString shownFile;
    bool escaped = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shownFile = dlg->findChild<QLineEdit*>(u"file"_s)->text();
        QTest::keyClick(dlg, Qt::Key_Escape);
        escaped = !dlg->isVisible();
    });
    s.h.find<QPushButton>(u"RzBitBtn3"_s)->click();
    EXPECT_TRUE(escaped);
    EXPECT_EQ(shownFile, QDir::toNativeSeparators(s.db))
        << "the dialog opens on the connection in use";
    EXPECT_TRUE(s.ws.db.isOpen());
    EXPECT_TRUE(s.ws.state.DatabaseConnected);
    EXPECT_TRUE(s.ws.options.ConectionStringKX == stored);
    EXPECT_EQ(s.h.find<QLineEdit>(u"Edit1"_s)->text(), version);

    // The stored string reaches the settings file at close unchanged (in its protected form).
    s.h.find<QToolButton>(u"RzToolButton3"_s)->click();
    EXPECT_FALSE(s.h.folder().read(u"DoziVuvaviRevav.ini"_s).contains("ConectionStringKX=\r\n"));
}

TEST(OperatorSession, NothingButStopIsUsableWhileAnImportRuns) {
    Session s;
    s.scriptDialogs();
    s.dialogs.files.push_back(s.csv(u"list.csv"_s, 40));
    s.ws.commands.openFile();
    s.choose(0, 1);
    s.choose(1, 9);

    // Each field starts at the opposite of what is expected, so a probe that never ran cannot
    // pass. Findings are collected during the run and checked after it.
    struct Seen {
        bool checked = false;
        bool openFile = true, sideBar = true, import = true, preview = true, exit = true,
             sheets = true, headerRows = true, mapping = true, stop = false, editable = true;
        bool cellEdited = true;
        int progressMax = 0;
        QStringList asked;
        bool goesOn = false, editorOpen = false, editorClosed = false;
    } seen;
    // Answers in the order asked: no to Esc, no to the first close, yes to the second.
    s.dialogs.confirmations = {false, false, true};
    int pumped = 0;
    // Runs inside the import's event pump, as a click during the run would.
    std::function<void()> look = [&] {
        // Returning without re-arming the timer ends the chain once the run is over.
        if (!s.ws.runActive())
            return;
        // The probe acts once, on the fifth pass, when the import is well under way; the other
        // passes just re-arm the timer.
        if (++pumped == 5) {
            TForm1& f = s.h.form();
            seen.checked = true;
            seen.openFile = f.findChild<QWidget*>(u"RzBitBtn1"_s)->isEnabled();
            seen.sideBar = f.findChild<QWidget*>(u"SideBar"_s)->isEnabled();
            seen.import = f.findChild<QWidget*>(u"RzToolButton1"_s)->isEnabled();
            seen.preview = f.findChild<QWidget*>(u"PreviewButton"_s)->isEnabled();
            seen.exit = f.findChild<QWidget*>(u"RzToolButton3"_s)->isEnabled();
            seen.sheets = f.findChild<QWidget*>(u"RzComboBox1"_s)->isEnabled();
            seen.headerRows = f.findChild<QWidget*>(u"RzSpinEdit1"_s)->isEnabled();
            seen.mapping = s.mappingCombo(0)->isEnabled();
            auto* stop = f.findChild<QToolButton*>(u"RzToolButton2"_s);
            seen.stop = stop->isEnabled();
            auto* grid = f.findChild<QTableView*>(u"AdvStringGrid1"_s);
            seen.editable = grid->model()->flags(grid->model()->index(3, 0)) & Qt::ItemIsEditable;
            // Writes to the model directly, since a cleared editable flag alone would not stop
            // such a call.
            seen.cellEdited = grid->model()->setData(grid->model()->index(3, 0), u"x"_s);
            seen.progressMax = f.findChild<QProgressBar*>(u"ProgressBar"_s)->maximum();
            // Esc first closes the cell editor left open, without a question; then Esc
            // and the close box ask first, and no goes on.
            QApplication::setActiveWindow(&f);
            // A cell editor is a child of the grid's viewport, so the parent of the focused widget
            // tells whether one is open.
            seen.editorOpen = QApplication::focusWidget() &&
                              QApplication::focusWidget()->parentWidget() == grid->viewport();
            if (seen.editorOpen) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                const QWidget* focus = QApplication::focusWidget();
                // No question may have been asked yet. The focus may be null once the editor is
                // gone, hence the check before its parent is read.
                seen.editorClosed = s.dialogs.questions.isEmpty() &&
                                    (!focus || focus->parentWidget() != grid->viewport());
            }
            QTest::keyClick(&f, Qt::Key_Escape);
            f.close();
            // Copied before the last close adds a third question, which is why two questions but
            // three default buttons are expected below.
            seen.asked = s.dialogs.questions;
            seen.goesOn = f.isVisible() && !s.ws.state.StopRequested;
            // Yes to the close box stops the run; the window closes once it has ended.
            f.close();
            // The window must still be visible although the close was confirmed: it waits for the
            // run to end.
            seen.stop = seen.stop && f.isVisible() && s.ws.state.StopRequested;
        }
        // The shot refers to look by reference, which stays valid until the test ends. One may
        // still be pending after the run and then finds nothing to do.
        QTimer::singleShot(0, look);
    };
    // A cell editor open when the run starts.
    auto* grid = s.h.find<QTableView>(u"AdvStringGrid1"_s);
    // The window has to be active and the grid focused for the opened editor to receive the
    // keyboard focus.
    QApplication::setActiveWindow(&s.h.form());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(3, 1));
    grid->edit(grid->currentIndex());
    QApplication::processEvents();
    QTimer::singleShot(0, look);
    // The import runs inside this click and pumps events as it goes, so the call returns only when
    // the run has ended and seen is filled.
    s.h.find<QToolButton>(u"RzToolButton1"_s)->click();

    ASSERT_TRUE(seen.checked);
    EXPECT_FALSE(seen.openFile);
    EXPECT_FALSE(seen.sideBar);
    EXPECT_FALSE(seen.import);
    EXPECT_FALSE(seen.preview);
    EXPECT_FALSE(seen.exit);
    EXPECT_FALSE(seen.sheets);
    EXPECT_FALSE(seen.headerRows);
    EXPECT_FALSE(seen.mapping);
    EXPECT_FALSE(seen.editable);
    EXPECT_FALSE(seen.cellEdited);
    EXPECT_TRUE(seen.stop);
    EXPECT_EQ(seen.asked, QStringList(2, u"Остановить выполнение?"_s));
    EXPECT_EQ(s.dialogs.defaultButtons, QList<DefaultButton>(3, DefaultButton::No));
    EXPECT_TRUE(seen.goesOn);
    EXPECT_TRUE(seen.editorOpen);
    EXPECT_TRUE(seen.editorClosed);
    // One step for each of the 40 rows of the list.
    EXPECT_EQ(seen.progressMax, 40);
    EXPECT_TRUE(s.ws.log.lines().filter(u"Перенос остановлен перед строкой"_s).size() == 1);

    // After the run: usable again, and the deferred close happens.
    EXPECT_TRUE(s.h.find<QWidget>(u"RzBitBtn1"_s)->isEnabled());
    EXPECT_TRUE(s.h.find<QWidget>(u"SideBar"_s)->isEnabled());
    EXPECT_TRUE(s.mappingCombo(0)->isEnabled());
    // The deferred close needs the event loop to run after the import has returned.
    QTest::qWait(50);
    EXPECT_FALSE(s.h.form().isVisible());
}
