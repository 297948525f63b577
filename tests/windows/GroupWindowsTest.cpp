// The structure and department windows on the offscreen platform over a sandbox.
#include "analyses/GroupWindowCommands.h"
#include "support/MainWindowHarness.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "windows/GroupTreeView.h"
#include "windows/TForm3.h"
#include "windows/TForm4.h"
#include "workspace/Workspace.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sample sandbox: Головной офис (Бухгалтерия > Расчётная группа, Отдел кадров) and
// Филиал (Склад), plus a few employees and a removed group.
class GroupWindowsTest : public ::testing::Test {
protected:
    // Петров belongs to Бухгалтерия, Сидоров and the removed employee to Расчётная группа, and the
    // locked one to Склад. The head counts expected below follow from this: the removed employee
    // is left out and the locked one is counted.
    GroupWindowsTest() : sandbox(SandboxDriver::Sqlite) {
        sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, EmployeeGroupID, IsRemoved, IsLocked) "
                     u"VALUES ('E1', 'Петров', '10000000-0000-0000-0000-000000000011', 0, 0), "
                     u"('E2', 'Сидоров', '10000000-0000-0000-0000-000000000111', 0, 0), "
                     u"('E3', 'Уволенный', '10000000-0000-0000-0000-000000000111', 1, 0), "
                     u"('E4', 'Заблокирован', '10000000-0000-0000-0000-000000000021', 0, 1)"_s);
        sandbox.exec(u"INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved) VALUES "
                     u"('10000000-0000-0000-0000-000000000099', "
                     u"'10000000-0000-0000-0000-000000000002', 'Закрытый склад', 1)"_s);
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        // A fatal ASSERT cannot be used in a constructor, so a failed open is recorded with EXPECT
        // and the test body still runs.
        EXPECT_TRUE(ws.db.open(sandbox.connectionString()));
        ws.state.DatabaseConnected = true;
    }
    // The ports are detached while everything is still alive. The members then go in reverse
    // order: the workspace first, then the ports, and the sandbox last, after the connection to
    // it.
    ~GroupWindowsTest() override { ws.setPorts(nullptr, nullptr, nullptr, nullptr); }

    // Lists the tree depth first, parents before children, using a stack instead of recursion.
    // Items are pushed in reverse because takeLast pops the newest one, which restores their order
    // on screen. Each line has two spaces per level, the item's text and its picture number, as in
    // "  Склад (1) #1" for a second-level group.
    static QStringList texts(const QTreeWidget* tree) {
        QStringList out;
        QList<std::pair<QTreeWidgetItem*, int>> pending;
        for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
            pending.append({tree->topLevelItem(i), 0});
        while (!pending.isEmpty()) {
            const auto [item, depth] = pending.takeLast();
            out.append(QString(depth * 2, u' ') + item->text(0) + u" #"_s +
                       item->data(0, GroupTreeView::PictureRole).toString());
            for (int i = item->childCount() - 1; i >= 0; --i)
                pending.append({item->child(i), depth + 1});
        }
        return out;
    }
    template <class W> static W* find(QWidget* w, const QString& name) {
        W* found = w->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Returns null when nothing matches, which the tests use to check that a group is not shown.
    // The match is on the whole text, so in the structure window the count in brackets is part of
    // it.
    static QTreeWidgetItem* item(QTreeWidget* tree, const QString& text) {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }

    SandboxDatabase sandbox;
    ScriptedPorts ports;
    Workspace ws;
};

TEST_F(GroupWindowsTest, StructureWindowDrawsTheTreeAndFollowsItsBoxes) {
    TForm3 form(ws, nullptr, &ports.dialogs);
    EXPECT_EQ(form.windowTitle(), u"Анализ структуры"_s);
    auto* tree = find<QTreeWidget>(&form, u"GroupTree"_s);
    auto* log = find<QPlainTextEdit>(&form, u"StructureLog"_s);
    EXPECT_TRUE(find<QCheckBox>(&form, u"ShowRemovedCheck"_s)->isChecked());
    EXPECT_TRUE(find<QCheckBox>(&form, u"CountVehiclesCheck"_s)->isChecked());
    EXPECT_FALSE(find<QCheckBox>(&form, u"SapParentCheck"_s)->isChecked());

    QTest::mouseClick(find<QPushButton>(&form, u"AnalyseButton"_s), Qt::LeftButton);
    // Counts are per group and do not include subgroups: Головной офис shows 0 although employees
    // sit below it. The removed group is listed because its box is ticked, and it differs by
    // picture 0.
    EXPECT_EQ(texts(tree),
              (QStringList{u"Головной офис (0) #1"_s, u"  Бухгалтерия (1) #1"_s,
                           u"    Расчётная группа (1) #1"_s, u"  Отдел кадров (0) #1"_s,
                           u"Филиал (0) #1"_s, u"  Закрытый склад (0) #0"_s, u"  Склад (1) #1"_s}));
    EXPECT_TRUE(item(tree, u"Бухгалтерия (1)"_s)->isExpanded());
    EXPECT_TRUE(log->toPlainText().startsWith(u"Старт процесса анализа "_s));

    QTest::mouseClick(find<QPushButton>(&form, u"CollapseButton"_s), Qt::LeftButton);
    EXPECT_FALSE(item(tree, u"Головной офис (0)"_s)->isExpanded());
    QTest::mouseClick(find<QPushButton>(&form, u"ExpandButton"_s), Qt::LeftButton);
    EXPECT_TRUE(item(tree, u"Бухгалтерия (1)"_s)->isExpanded());

    find<QCheckBox>(&form, u"ShowRemovedCheck"_s)->setChecked(false);
    QTest::mouseClick(find<QPushButton>(&form, u"AnalyseButton"_s), Qt::LeftButton);
    EXPECT_EQ(item(tree, u"Закрытый склад (0)"_s), nullptr);

    // The double click goes to the viewport, since that is the widget which receives mouse events
    // in a scroll area. It must empty both the view and the log behind it.
    QTest::mouseDClick(log->viewport(), Qt::LeftButton);
    EXPECT_TRUE(log->toPlainText().isEmpty());
    EXPECT_TRUE(form.structure().log.lines().isEmpty());

    // The groups to mark are listed before the question; no marks nothing.
    const int active =
        sandbox.scalar(u"SELECT count(*) FROM EmployeeGroup WHERE IsRemoved = 0"_s).toInt();
    // A refusal must leave the database as it was, so the number of active groups is compared
    // before and after.
    ports.dialogs.confirmations = {false};
    QTest::mouseClick(find<QPushButton>(&form, u"RemoveEmptyButton"_s), Qt::LeftButton);
    ASSERT_EQ(ports.dialogs.questions.size(), 1);
    const QString question = ports.dialogs.questions.first();
    EXPECT_TRUE(question.startsWith(u"Пометить удаленными пустые группы: "_s))
        << question.toStdString();
    EXPECT_EQ(ports.dialogs.defaultButtons, QList<DefaultButton>{DefaultButton::No});
    EXPECT_TRUE(log->toPlainText().contains(u"<Отдел кадров>"_s));
    EXPECT_FALSE(log->toPlainText().contains(u"Удаленна группа"_s));
    EXPECT_EQ(sandbox.scalar(u"SELECT count(*) FROM EmployeeGroup WHERE IsRemoved = 0"_s).toInt(),
              active);

    ports.dialogs.confirmations = {true};
    QTest::mouseClick(find<QPushButton>(&form, u"RemoveEmptyButton"_s), Qt::LeftButton);
    // The refused run changed nothing, so the second one must find the same groups and ask the
    // same question.
    EXPECT_EQ(ports.dialogs.questions.last(), question) << "the same groups";
    EXPECT_TRUE(log->toPlainText().contains(u"Удаленна группа <Отдел кадров>"_s));
    EXPECT_EQ(item(tree, u"Отдел кадров (0)"_s), nullptr) << "removed groups not shown";
    // Takes the number out of the question: the text after ": " without the final question mark,
    // so "2?" becomes 2. The active groups must drop by exactly that many.
    const int marked = question.section(u": "_s, 1).chopped(1).toInt();
    EXPECT_EQ(sandbox.scalar(u"SELECT count(*) FROM EmployeeGroup WHERE IsRemoved = 0"_s).toInt(),
              active - marked);
}

TEST_F(GroupWindowsTest, DepartmentWindowLoadsChildrenOnceAndShowsTheTable) {
    TForm4 form(ws, nullptr, &ports.dialogs);
    EXPECT_EQ(form.windowTitle(), u"Анализ данных по подразделению"_s);
    auto* tree = find<QTreeWidget>(&form, u"DepartmentTree"_s);
    auto* grid = find<QTableWidget>(&form, u"HeadCountGrid"_s);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), u"№"_s);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), u"Подразделение"_s);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), u"Сотрудников"_s);

    // Pressed before a department is selected, so it must report an error instead of filling the
    // table.
    QTest::mouseClick(find<QPushButton>(&form, u"HeadCountButton"_s), Qt::LeftButton);
    EXPECT_EQ(ports.dialogs.errors, QStringList{u"Не выбрано подразделение"_s});

    QTest::mouseClick(find<QPushButton>(&form, u"AnalyseButton"_s), Qt::LeftButton);
    EXPECT_EQ(texts(tree), (QStringList{u"Головной офис #1"_s, u"Филиал #1"_s}));
    QTreeWidgetItem* office = item(tree, u"Головной офис"_s);
    // Children are loaded when a department is selected. Leaving the office and coming back
    // selects it twice, which must not add them again.
    tree->setCurrentItem(office);
    tree->setCurrentItem(item(tree, u"Филиал"_s));
    tree->setCurrentItem(office);
    EXPECT_EQ(office->childCount(), 2) << "selecting twice adds the children once";
    // Two top groups, two children of the office and Склад make five lines; the removed Закрытый
    // склад is left out.
    EXPECT_EQ(texts(tree).size(), 5);

    QTest::mouseClick(find<QPushButton>(&form, u"HeadCountButton"_s), Qt::LeftButton);
    ASSERT_EQ(grid->rowCount(), 4);
    // Here a count does include subgroups: Бухгалтерия has 2, Петров of its own and Сидоров from
    // Расчётная группа, which gets no row. The selected department comes first with its own
    // employees, then its direct children, then the unnumbered total.
    const QStringList expected[] = {{u"1"_s, u"Головной офис"_s, u"0"_s},
                                    {u"2"_s, u"Бухгалтерия"_s, u"2"_s},
                                    {u"3"_s, u"Отдел кадров"_s, u"0"_s},
                                    {QString(), u"ВСЕГО:"_s, u"2"_s}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid->item(r, c)->text(), expected[r][c]) << r << "," << c;
}

TEST(GroupWindowCommands, ConnectFirstThenOpenEitherWay) {
    ScriptedPorts ports;
    Workspace ws;
    ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
    int connects = 0;
    ws.commands.connectDatabase = [&] { ++connects; };
    installGroupWindowCommands(ws);
    ws.commands.groupStructure();
    ws.commands.departmentAnalysis();
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(ports.window.structureShows, 1);
    EXPECT_EQ(ports.window.departmentShows, 1);
    ws.state.DatabaseConnected = true;
    ws.commands.groupStructure();
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(ports.window.structureShows, 2);
    ws.setPorts(nullptr, nullptr, nullptr, nullptr);
}

TEST(GroupWindowCommands, SideBarButtonsAreWired) {
    MainWindowHarness h;
    for (const QString& name : {u"BtnStructure"_s, u"BtnDepartments"_s}) {
        auto* b = h.find<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        EXPECT_TRUE(b->isEnabled()) << name.toStdString();
        EXPECT_TRUE(b->toolTip().isEmpty()) << name.toStdString();
    }
    // Both windows already exist as children of the main form and are found by object name,
    // without a button having been pressed.
    EXPECT_NE(h.find<QDialog>(u"TForm3"_s), nullptr);
    EXPECT_NE(h.find<QDialog>(u"TForm4"_s), nullptr);
}

} // namespace
