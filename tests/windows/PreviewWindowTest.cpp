// "Проверить без записи" on the main window: the preview of the loaded file in its window.
#include "windows/PreviewWindow.h"

#include "support/MainWindowHarness.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "windows/TForm1.h"
#include "windows/WidgetPorts.h"
#include "workspace/Workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The column headed `header`; -1 when there is none.
int columnOf(QTableView* grid, const QString& header) {
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    return -1;
}

QStringList column(QTableView* grid, const QString& header) {
    const int c = columnOf(grid, header);
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

} // namespace

TEST(PreviewWindow, TheButtonPreviewsTheLoadedFileAndShowsItsRowsAndCounts) {
    TempFolder data;
    SandboxDatabase sandbox(SandboxDriver::Sqlite);
    const int employeesBefore = sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s);
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    ScriptedDialogs dialogs;
    QtEventPump pump;
    ProgressBarPort progress(h.find<QProgressBar>(u"ProgressBar"_s));
    ws.setPorts(&pump, &progress, &dialogs, &h.form());
    ws.options.ConectionStringKX = sandbox.connectionString();
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    ws.options.DotCreateEmpErrTab = true;

    // Two new people, one of them twice (the second time recognised: the preview's lookups
    // hold what it recorded, as the run's hold what it wrote), and a number the run refuses.
    dialogs.files.push_back(data.write(u"list.csv"_s, "Иванов;1;Иван\r\nПетров;2;Пётр\r\n"
                                                      "Кузнецов;9х;Кузьма\r\nИванов;1;Иван\r\n"));
    ws.commands.openFile();
    auto* mapping = h.find<QTableView>(u"MappingRowView"_s);
    for (const auto& [c, entry] : {std::pair{0, 1}, std::pair{1, 9}}) {
        auto* combo = qobject_cast<QComboBox*>(mapping->indexWidget(mapping->model()->index(0, c)));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(entry);
        Q_EMIT combo->activated(entry);
    }

    auto* button = h.find<QToolButton>(u"PreviewButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Проверить без записи"_s);
    ASSERT_TRUE(button->isEnabled());
    button->click();

    auto* window = h.find<QWidget>(u"PreviewWindow"_s);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* grid = window->findChild<QTableView*>(u"PreviewGrid"_s);
    EXPECT_EQ(column(grid, u"Строка"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // Beside the row number, the row's personnel number and name as mapped.
    EXPECT_EQ(columnOf(grid, u"Таб. номер"_s), 1);
    EXPECT_EQ(column(grid, u"Таб. номер"_s), (QStringList{u"1"_s, u"2"_s, u"9х"_s, u"1"_s}));
    EXPECT_EQ(column(grid, u"ФИО"_s),
              (QStringList{u"Иванов"_s, u"Петров"_s, u"Кузнецов"_s, u"Иванов"_s}));
    EXPECT_EQ(column(grid, u"Результат"_s),
              (QStringList{u"Создание"_s, u"Создание"_s, u"Ошибка"_s, u"Распознан"_s}));
    const QStringList reasons = column(grid, u"Причина ошибки"_s);
    EXPECT_EQ(reasons[2], u"Пустой или ошибочный табельный номер, сотрудник не создан"_s);
    EXPECT_TRUE(column(grid, u"Неточность прогноза"_s)[3].isEmpty());
    // The column may cut the text: its tool tip holds it whole.
    EXPECT_EQ(grid->model()
                  ->index(2, columnOf(grid, u"Причина ошибки"_s))
                  .data(Qt::ToolTipRole)
                  .toString(),
              reasons[2]);
    // The lines the run would log for the row, as the report has them.
    const QStringList messages = column(grid, u"Сообщения"_s);
    EXPECT_TRUE(messages[3].contains(u"табельный существует, сотрудник не создан"_s))
        << messages[3].toStdString();
    EXPECT_FALSE(window->findChild<QLabel*>(u"PreviewStopped"_s)->isVisible());
    EXPECT_EQ(window->findChild<QLabel*>(u"PreviewCounts"_s)->text(),
              u"Строк: 4    Создание: 2    Ошибка: 1    Распознан: 1"_s)
        << window->findChild<QLabel*>(u"PreviewCounts"_s)->text().toStdString();
    EXPECT_TRUE(
        window->findChild<QLabel*>(u"PreviewReportPath"_s)->text().endsWith(u"_Preview.csv"_s));

    // Filtered by outcome, then all rows again.
    auto* filter = window->findChild<QComboBox*>(u"PreviewFilter"_s);
    const int failed = filter->findText(u"Ошибка (1)"_s);
    ASSERT_GE(failed, 0);
    filter->setCurrentIndex(failed);
    EXPECT_EQ(column(grid, u"Строка"_s), QStringList{u"3"_s});
    filter->setCurrentIndex(0);
    EXPECT_EQ(grid->model()->rowCount(), 4);

    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), employeesBefore);
}

TEST(PreviewWindow, AStoppedPreviewSaysWhereItStoppedAboveItsRows) {
    Workspace ws;
    PreviewRow row;
    row.row = 1;
    row.number = u"1001"_s;
    row.name = u"Иванов Иван"_s;
    row.outcome = u"Распознан"_s;
    row.messages = {u"первая строка"_s, u"вторая строка"_s};
    ws.preview = PreviewResult{{}, {row}, u"/tmp/x_Preview.csv"_s, 2};
    PreviewWindow window(ws);
    window.showPreview();
    auto* stopped = window.findChild<QLabel*>(u"PreviewStopped"_s);
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->isVisible());
    EXPECT_EQ(stopped->text(), u"Проверка без записи остановлена перед строкой 2"_s);
    auto* grid = window.findChild<QTableView*>(u"PreviewGrid"_s);
    EXPECT_EQ(column(grid, u"Таб. номер"_s), QStringList{u"1001"_s});
    EXPECT_EQ(column(grid, u"ФИО"_s), QStringList{u"Иванов Иван"_s});
    // The messages on one line of the table, one per line in the tool tip.
    EXPECT_EQ(column(grid, u"Сообщения"_s), QStringList{u"первая строка | вторая строка"_s});
    EXPECT_EQ(
        grid->model()->index(0, columnOf(grid, u"Сообщения"_s)).data(Qt::ToolTipRole).toString(),
        u"первая строка\nвторая строка"_s);

    // The next preview, run to its end, shows no stop line.
    ws.preview.stoppedBefore.reset();
    window.showPreview();
    EXPECT_FALSE(stopped->isVisible());
}
