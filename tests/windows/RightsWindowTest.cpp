// The rights administration window on the offscreen platform: a view over ws.rights.
#include "rights/RightsAdministration.h"
#include "support/MainWindowHarness.h"
#include "support/ScriptedPorts.h"
#include "windows/ClickableWidgets.h"
#include "windows/TForm1.h"
#include "windows/TForm5.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The buttons that must be disabled while a pass runs and enabled again after it. BtnStopProcess
// is left out because it must stay usable during the pass.
const char16_t* const kPassButtons[] = {
    u"BtnLoadLevels",      u"BtnAssignLevels",   u"BtnRemoveSelectedLevels",
    u"BtnRemoveAllLevels", u"BtnBlock",          u"BtnUnblock",
    u"BtnRemoveEmployees", u"BtnChangeAddField", u"BtnMarkAll",
    u"BtnClearMarks",      u"BtnClose"};

// A rights window over its own workspace, filled with five people in two groups and three levels.
// The member order matters: the form refers to ws, and ws is given pointers to the ports, so the
// form is destroyed first and the ports last.
struct Window {
    ScriptedPorts ports;
    Workspace ws;
    TForm5 form{ws};

    Window() {
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        RightsList& r = ws.rights;
        const struct {
            const char16_t *last, *first, *patronymic, *tab;
        } people[] = {{u"Петров", u"Иван", u"Ильич", u"1015"},
                      {u"Сидорова", u"Анна", u"", u"1016"},
                      {u"Кузнецов", u"Олег", u"Петрович", u"1017"},
                      {u"Морозова", u"Елена", u"Сергеевна", u"1018"},
                      {u"Волков", u"Дмитрий", u"Андреевич", u"2001"}};
        for (int g = 0; g < 2; ++g) {
            const int group = r.addGroup(RightsList::kGroupHeader);
            // Splits the five people into groups of at most three: g = 0 takes indexes 0 to 2, and
            // g = 1 takes 3 and 4, since min(5, 6) is 5. Entries are therefore numbered straight
            // through both groups.
            for (int i = g * 3; i < std::min(5, g * 3 + 3); ++i) {
                RightsEntry e;
                e.group = group;
                e.lastName = QString::fromUtf16(people[i].last);
                e.firstName = QString::fromUtf16(people[i].first);
                e.patronymic = QString::fromUtf16(people[i].patronymic);
                e.tabNumber = QString::fromUtf16(people[i].tab);
                e.id = u"{A0000000-0000-0000-0000-00000000000%1}"_s.arg(i + 1);
                r.addEntry(e);
            }
        }
        // The ids are deliberately out of order (2, 1, 3), so a list sorted by id would fail the
        // check of the loaded order.
        r.setLevels({{u"{60000000-0000-0000-0000-000000000002}"_s, u"Офис"_s},
                     {u"{60000000-0000-0000-0000-000000000001}"_s, u"Полный доступ"_s},
                     {u"{60000000-0000-0000-0000-000000000003}"_s, u"Склад"_s}});
        // This moment becomes the earliest end date the picker accepts; the proposed value is the
        // last second of the same day.
        r.resetEndDate(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        r.log(u"Старт обработки сотрудников 01.05.2024 9:31:00"_s);
    }
    // ASSERT_NE cannot be used in a function that returns a value, so a missing widget is recorded
    // as a failure and null is returned.
    template <class W> W* find(const QString& name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QTreeWidget* tree() { return find<QTreeWidget>(u"RightsEmployeeList"_s); }
    QListWidget* levels() { return find<QListWidget>(u"AccessLevelList"_s); }
    void click(const QString& name) { find<QPushButton>(name)->click(); }
};

TEST(RightsWindow, ShowsTheListsAndTakesTheOperatorsEdits) {
    Window w;
    w.form.show();
    EXPECT_EQ(w.form.windowTitle(), u"Администрирование прав"_s);

    QTreeWidget* tree = w.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"--- ---"_s);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
    QStringList headers;
    for (int c = 0; c < tree->columnCount(); ++c)
        headers.append(tree->headerItem()->text(c));
    EXPECT_EQ(headers, (QStringList{u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Таб. ном."_s,
                                    u"Доп. поле"_s, u"Должность"_s, u"ID_KX"_s, u"Удал."_s}));
    // The second child of the first group is entry 1 of the model, with the id ending in 2.
    QTreeWidgetItem* second = tree->topLevelItem(0)->child(1);
    EXPECT_EQ(second->text(0), u"Сидорова"_s);
    EXPECT_EQ(second->text(3), u"1016"_s);
    EXPECT_EQ(second->text(6), u"{A0000000-0000-0000-0000-000000000002}"_s);
    // Entries start marked, though the test data never sets a mark.
    EXPECT_EQ(second->checkState(0), Qt::Checked);

    // Marks both ways.
    second->setCheckState(0, Qt::Unchecked);
    // The tick made in the tree has to reach the model, and the two buttons below have to change
    // the tree as well as the model.
    EXPECT_FALSE(w.ws.rights.entries()[1].marked);
    w.click(u"BtnMarkAll"_s);
    EXPECT_EQ(second->checkState(0), Qt::Checked);
    w.click(u"BtnClearMarks"_s);
    // The second child of the second group is entry 4 of the model: three entries in the first
    // group, then index 1.
    EXPECT_EQ(tree->topLevelItem(1)->child(1)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(w.ws.rights.entries()[4].marked);
    // Written to the model alone; the open window must show it in column 4 without being refilled.
    w.ws.rights.setAdditionalFieldWritten(4, u"31.12.2024"_s);
    EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(4), u"31.12.2024"_s);

    // Levels in loaded order, none ticked; a tick reaches the model.
    QListWidget* levels = w.levels();
    ASSERT_EQ(levels->count(), 3);
    EXPECT_EQ(levels->item(0)->text(), u"Офис"_s);
    EXPECT_EQ(levels->item(2)->checkState(), Qt::Unchecked);
    levels->item(2)->setCheckState(Qt::Checked);
    // Item 2 is the third level loaded, so its id is the one ending in 3.
    EXPECT_EQ(w.ws.rights.tickedIds(), QStringList{u"{60000000-0000-0000-0000-000000000003}"_s});

    // The picker: no earlier than the showing, today 23:59:59, check box off.
    auto* picker = w.find<QDateTimeEdit>(u"EndDate"_s);
    EXPECT_EQ(picker->minimumDateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    EXPECT_EQ(picker->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)));
    EXPECT_FALSE(w.find<QCheckBox>(u"EndDateOn"_s)->isChecked());
    w.find<QCheckBox>(u"EndDateOn"_s)->click();
    EXPECT_TRUE(w.ws.rights.endDateOn());
    // A month before the minimum: the picker limits the value to its minimum, so the model
    // receives 9:30 on 1 May and not the date given here.
    picker->setDateTime(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    EXPECT_EQ(w.ws.rights.endDate(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));

    // Comment and value boxes; a double-click on the comment empties the log box.
    auto* comment = w.find<LogMemo>(u"RightsComment"_s);
    comment->setPlainText(u"приказ 12"_s);
    EXPECT_EQ(w.ws.rights.comment(), u"приказ 12"_s);
    QTest::keyClicks(w.find<QLineEdit>(u"AddFieldValue"_s), u"x1"_s);
    EXPECT_EQ(w.ws.rights.valueText(), u"x1"_s);
    auto* log = w.find<LogMemo>(u"RightsLog"_s);
    EXPECT_EQ(log->toPlainText(), u"Старт обработки сотрудников 01.05.2024 9:31:00"_s);
    // The event goes to the viewport, because a scrolling text widget receives its mouse events
    // there and not on its frame.
    QTest::mouseDClick(comment->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w.ws.rights.logLines().isEmpty());
    EXPECT_TRUE(log->toPlainText().isEmpty());
    // The double-click empties the log but leaves the comment on which it was made.
    EXPECT_EQ(w.ws.rights.comment(), u"приказ 12"_s);

    // Emptied by the core, emptied on screen.
    w.ws.rights.setComment({});
    EXPECT_TRUE(comment->toPlainText().isEmpty());
    w.ws.rights.clearEntries();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST(RightsWindow, APassDisablesEverythingButStop) {
    Window w;
    w.form.show();
    bool othersDisabled = true, stopEnabled = true, stayedOpen = true;
    int visits = 0;
    w.ports.pump.onProcess = [&](int) {
        if (!w.ws.rights.passRunning())
            return;
        for (const char16_t* name : kPassButtons)
            othersDisabled =
                othersDisabled && !w.find<QPushButton>(QString::fromUtf16(name))->isEnabled();
        othersDisabled = othersDisabled && !w.tree()->isEnabled() && !w.levels()->isEnabled();
        auto* stop = w.find<QPushButton>(u"BtnStopProcess"_s);
        stopEnabled = stopEnabled && stop->isEnabled();
        w.form.close(); // closing waits for the pass
        stayedOpen = stayedOpen && w.form.isVisible();
        if (++visits == 3)
            stop->click();
    };
    // No database: every marked entry fails, one pump per entry.
    w.ws.options.FieldTermination.add(u"Дата"_s, u"{30000000-0000-0000-0000-000000000001}"_s);
    w.ws.options.FieldTermination.current = 0;
    w.ports.dialogs.confirmations = {true};
    w.click(u"BtnChangeAddField"_s);
    EXPECT_TRUE(othersDisabled);
    EXPECT_TRUE(stopEnabled);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(visits, 3); // the start pump and two entries: stopped before the third
    EXPECT_EQ(w.ws.rights.logLines().filter(u"Ошибка изменения доп. поля"_s).size(), 2);
    for (const char16_t* name : kPassButtons)
        EXPECT_TRUE(w.find<QPushButton>(QString::fromUtf16(name))->isEnabled());
    w.click(u"BtnClose"_s);
    EXPECT_FALSE(w.form.isVisible());
}

// Saved with KX_RIGHTS_SCREENSHOT=path.png; a view check only otherwise.
TEST(RightsWindow, Screenshot) {
    Window w;
    // The state is set in the model before the window is first shown, so the picture also shows
    // that the form takes over values that were already there.
    w.ws.rights.setTicked(1, true);
    w.ws.rights.setComment(u"Доступ по приказу № 12 от 01.05.2024"_s);
    w.ws.rights.setValueText(u"31.12.2024"_s);
    w.ws.rights.setEndDateOn(true);
    w.ws.rights.log(u"Снято наследование УД группы для Петров Иван Ильич"_s);
    w.ws.rights.log(u"Окончание процесса внесения изменнеий 01.05.2024 9:31:02"_s);
    w.ws.rights.setProgress(2, 5);
    w.form.resize(1200, 680);
    w.form.show();
    // Lets the pending layout and paint events run before the window is read and grabbed.
    QApplication::processEvents();
    EXPECT_EQ(w.find<QProgressBar>(u"RightsProgress"_s)->value(), 2);
    // An unset variable reads as an empty string, and then no picture is saved.
    if (const QString shot = qEnvironmentVariable("KX_RIGHTS_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(w.form.grab().save(shot));
    }
}

TEST(RightsWindow, MainWindowButtonRunsTheFilling) {
    MainWindowHarness h;
    auto* button = h.find<QPushButton>(u"BtnRightsByList"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    // No database is connected here, so the filling ends with this message. The rights window
    // exists even so, as a child of the main window.
    EXPECT_EQ(h.form().workspace().log.lines().last(), u"БД не подключена"_s);
    EXPECT_NE(h.form().findChild<TForm5*>(u"TForm5"_s), nullptr);
}

} // namespace
