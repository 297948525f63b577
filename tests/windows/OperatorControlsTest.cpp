// How the main window's controls answer the operator's mouse and keyboard.
#include "support/MainWindowHarness.h"
#include "support/TempFolder.h"
#include "support/WheelEvents.h"
#include "windows/TForm1.h"
#include "windows/WidgetPorts.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the three kinds of control one comparable text. Any other widget yields an empty string,
// which equals itself before and after a wheel turn, so a new kind of control in the list below
// needs its own branch here.
QString valueOf(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* d = qobject_cast<QDateTimeEdit*>(w))
        return d->text();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return QString::number(s->value());
    return {};
}

} // namespace

TEST(OperatorControls, WheelOverAnUnfocusedControlScrollsItsContainerInstead) {
    MainWindowHarness h(u"key1Format=1\r\nkey2Format=1\r\nPeriod=30\r\n"_s);
    // Small enough for the side bar to overflow; without a scroll range the wheel would have
    // nothing to move.
    h.form().resize(1000, 600);
    QApplication::processEvents();
    auto* side = h.find<QScrollArea>(u"SideBarScroll"_s)->verticalScrollBar();
    ASSERT_GT(side->maximum(), 0) << "the side bar must be taller than its view";

    for (const char16_t* name : {u"key1Format", u"key2Format", u"DateFormat", u"AnalysisDate",
                                 u"Period", u"PhotoNumber"}) {
        auto* w = h.find<QWidget>(QString::fromUtf16(name));
        ASSERT_NE(w, nullptr);
        // Takes the focus away from the controls, since a focused one is meant to react to the
        // wheel.
        h.form().setFocus();
        // Starting in the middle leaves room to move. A turn of -1 scrolls down, so the bar's
        // value must grow.
        side->setValue(side->maximum() / 2);
        const QString before = valueOf(w);
        turnWheel(w, -1);
        EXPECT_EQ(valueOf(w), before) << QString::fromUtf16(name).toStdString();
        EXPECT_FALSE(w->hasFocus());
        EXPECT_GT(side->value(), side->maximum() / 2) << QString::fromUtf16(name).toStdString();
    }
    EXPECT_EQ(h.form().workspace().options.key1Format.text(), u"Hex"_s);

    // Focused by a click or Tab, the control takes the wheel as before.
    auto* k1 = h.find<QComboBox>(u"key1Format"_s);
    k1->setFocus(Qt::TabFocusReason);
    // One step down moves from "Hex", entry 1, to the next entry, "Bolid".
    turnWheel(k1, -1);
    EXPECT_EQ(k1->currentText(), u"Bolid"_s);
}

TEST(OperatorControls, WheelOverTheMappingRowScrollsTheGridAndLeavesTheMapping) {
    TempFolder data;
    QByteArray csv;
    // 300 rows give the grid enough height to scroll under repeated wheel turns.
    for (int r = 0; r < 300; ++r)
        csv += "a" + QByteArray::number(r) + ";b\r\n";
    MainWindowHarness h(u"FilePath="_s + data.write(u"list.csv"_s, csv) +
                        u"\r\n[ComboInd]\r\n0=24\r\n"_s);
    Workspace& ws = h.form().workspace();
    ws.commands.openFile();
    ASSERT_EQ(ws.table.cell(0, 0), u"Уровень доступа сотр."_s);
    QApplication::processEvents();
    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    auto* frozen = h.find<QTableView>(u"MappingRowView"_s);
    ASSERT_NE(frozen, nullptr);
    // The drop-down used last keeps the focus; it takes the wheel no more than the others.
    for (const bool focused : {false, true}) {
        // Row 0 has a drop-down in the grid itself and another in the frozen view above it.
        // Turning the wheel over either one must scroll the grid.
        for (QTableView* view : {grid, frozen}) {
            auto* combo = qobject_cast<QComboBox*>(view->indexWidget(view->model()->index(0, 0)));
            ASSERT_NE(combo, nullptr);
            if (focused)
                combo->setFocus(Qt::MouseFocusReason);
            // Read anew for each turn, because the previous one has already moved the grid.
            const int before = grid->verticalScrollBar()->value();
            turnWheel(combo, -1);
            EXPECT_EQ(combo->currentText(), u"Уровень доступа сотр."_s);
            EXPECT_EQ(ws.table.cell(0, 0), u"Уровень доступа сотр."_s);
            EXPECT_GT(grid->verticalScrollBar()->value(), before);
        }
    }
}

TEST(OperatorControls, MappingRowStaysInViewAndANewFileStartsAtTheLeft) {
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    TempFolder data;
    QByteArray csv;
    for (int r = 0; r < 3000; ++r) {
        for (int c = 0; c < 40; ++c)
            csv += "cell" + QByteArray::number(r) + "_" + QByteArray::number(c) + ";";
        csv += "\r\n";
    }
    // Here the path is set directly; the dialog comes into play only for the second load.
    ws.state.FilePath = data.write(u"long.csv"_s, csv);
    ws.commands.openFile();
    h.form().resize(1000, 700);
    QApplication::processEvents();

    auto* grid = h.find<QTableView>(u"AdvStringGrid1"_s);
    auto* frozen = h.find<QTableView>(u"MappingRowView"_s);
    grid->scrollTo(grid->model()->index(2000, 30), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // At offset 0 the comparisons below would hold even if the frozen row did not follow the grid.
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    // The frozen row shows the mapping cells of the columns in view, over the grid's top.
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->geometry().top(), grid->viewport()->geometry().top());
    EXPECT_EQ(frozen->horizontalScrollBar()->value(), grid->horizontalScrollBar()->value());
    // Equal scroll offsets could still hide different column widths, so the position of a far
    // column is compared too.
    EXPECT_EQ(frozen->columnViewportPosition(30), grid->columnViewportPosition(30));
    auto* combo = qobject_cast<QComboBox*>(frozen->indexWidget(frozen->model()->index(0, 30)));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisible());
    // The row brought to the top is not hidden under it.
    EXPECT_GE(grid->rowViewportPosition(2000), frozen->height());

    // A choice in the frozen row is the mapping, and the grid's own cell follows.
    combo->setCurrentIndex(9);
    Q_EMIT combo->activated(9);
    EXPECT_EQ(ws.table.cell(30, 0), u"Табельный номер"_s);
    // The grid keeps its own drop-down beneath the frozen one, and the two must not drift apart.
    auto* under = qobject_cast<QComboBox*>(grid->indexWidget(grid->model()->index(0, 30)));
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->currentText(), u"Табельный номер"_s);

    // The file opened again starts at the left.
    ScriptedDialogs dialogs;
    QtEventPump pump;
    ws.setPorts(&pump, nullptr, &dialogs, &h.form());
    // The same path is queued as the answer to the file dialog, so the reload is a deliberate
    // choice of the operator.
    dialogs.files.push_back(ws.state.FilePath);
    ws.commands.openFile();
    // One title means the dialog was really asked, and the file was not just reloaded from the
    // stored path.
    ASSERT_EQ(dialogs.titles.size(), 1);
    QApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0);

    // Runs only when the variable names a file; otherwise the test leaves no picture behind.
    if (const QString shot = qEnvironmentVariable("KX_MAIN_SCREENSHOT"); !shot.isEmpty()) {
        grid->scrollTo(grid->model()->index(2000, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        EXPECT_TRUE(h.form().grab().save(shot));
    }
}

TEST(OperatorControls, ToolBarShortcutsAreNamedInTheirToolTips) {
    MainWindowHarness h;
    // Qt calls the main Enter key Key_Return, while the tool tip shows it as "Enter".
    const std::tuple<const char16_t*, QKeySequence, const char16_t*> cases[] = {
        {u"RzToolButton1", QKeySequence(Qt::CTRL | Qt::Key_Return), u"Ctrl+Enter"},
        {u"RzToolButton2", QKeySequence(), u"Esc"}, // Esc only while a run goes on
        {u"RzToolButton3", QKeySequence(Qt::CTRL | Qt::Key_Q), u"Ctrl+Q"},
        {u"RzBitBtn1", QKeySequence(Qt::CTRL | Qt::Key_O), u"Ctrl+O"},
    };
    for (const auto& [name, keys, shown] : cases) {
        // Looked up by the common base class, which carries the shortcut whatever the concrete
        // kind of button.
        auto* b = h.find<QAbstractButton>(QString::fromUtf16(name));
        ASSERT_NE(b, nullptr);
        // The key sequence must match exactly, while the tool tip need only contain the key's
        // name.
        EXPECT_EQ(b->shortcut(), keys) << QString::fromUtf16(name).toStdString();
        EXPECT_TRUE(b->toolTip().contains(QString::fromUtf16(shown))) << b->toolTip().toStdString();
    }
}
