// "Журнал изменений" on the main window: the import's run and its changes, the filter by
// kind, the search by employee, the export, and the undo through its preview.
#include "windows/JournalWindow.h"

#include "support/MainWindowHarness.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "windows/TForm1.h"
#include "windows/WidgetPorts.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList column(QTableView* grid, const QString& header) {
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == header)
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                out << grid->model()->index(r, c).data().toString();
    return out;
}

} // namespace

TEST(JournalWindow, ShowsTheImportsChangesSearchesExportsAndUndoesThroughThePreview) {
    TempFolder data;
    SandboxDatabase sandbox(SandboxDriver::Sqlite);
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    ScriptedDialogs dialogs;
    QtEventPump pump;
    ProgressBarPort progress(h.find<QProgressBar>(u"ProgressBar"_s));
    ws.setPorts(&pump, &progress, &dialogs, &h.form());
    ws.journalFile = data.file(u"kximport-journal.db"_s);
    ws.options.ConectionStringKX = sandbox.connectionString();
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    dialogs.files.push_back(data.write(u"list.csv"_s, "Иванов;1;Иван\r\nПетров;2;Пётр\r\n"));
    ws.commands.openFile();
    auto* mapping = h.find<QTableView>(u"MappingRowView"_s);
    for (const auto& [c, entry] : {std::pair{0, 1}, std::pair{1, 9}}) {
        auto* combo = qobject_cast<QComboBox*>(mapping->indexWidget(mapping->model()->index(0, c)));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(entry);
        Q_EMIT combo->activated(entry);
    }
    h.find<QToolButton>(u"RzToolButton1"_s)->click();
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE IsRemoved = 0 AND "
                            "TableNumber IN ('1', '2')"_s),
              2);

    auto* button = h.find<QToolButton>(u"JournalButton"_s);
    ASSERT_NE(button, nullptr);
    button->click();
    auto* window = h.find<JournalWindow>(u"JournalWindow"_s);
    ASSERT_TRUE(window && window->isVisible());
    auto* runs = window->findChild<QTableView*>(u"JournalRuns"_s);
    auto* changes = window->findChild<QTableView*>(u"JournalChanges"_s);
    ASSERT_EQ(runs->model()->rowCount(), 1);
    runs->selectRow(0);
    const QStringList kinds = column(changes, u"Вид"_s);
    EXPECT_EQ(kinds.count(u"добавлено"_s), 3)
        << kinds.join(u", "_s).toStdString(); // group, 2 people
    EXPECT_EQ(column(runs, u"Изменений"_s), QStringList{QString::number(kinds.size())});
    EXPECT_TRUE(column(changes, u"Сотрудник"_s).contains(u"2 Петров"_s))
        << column(changes, u"Сотрудник"_s).join(u", "_s).toStdString();

    // Filtered by kind; then a search by name, across runs, with the run's number.
    auto* kind = window->findChild<QComboBox*>(u"JournalKindFilter"_s);
    kind->setCurrentIndex(kind->findText(u"изменено"_s));
    EXPECT_EQ(changes->model()->rowCount(), kinds.count(u"изменено"_s));
    kind->setCurrentIndex(0);
    auto* search = window->findChild<QLineEdit*>(u"JournalSearch"_s);
    EXPECT_EQ(search->placeholderText(), u"Табельный номер или ФИО"_s);
    search->setText(u"петров"_s);
    window->findChild<QPushButton*>(u"JournalFindButton"_s)->click();
    ASSERT_GT(changes->model()->rowCount(), 0);
    const int found = changes->model()->rowCount();
    EXPECT_EQ(column(changes, u"Перенос"_s), QStringList(found, u"1"_s));
    EXPECT_EQ(column(changes, u"Сотрудник"_s), QStringList(found, u"2 Петров"_s));

    // The export writes what the lower table shows.
    const QString csv = data.file(u"journal.csv"_s);
    dialogs.saveFiles = {csv};
    window->findChild<QPushButton*>(u"JournalExportButton"_s)->click();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Перенос\";\"№\";\"Вид\""));
    const QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), changes->model()->rowCount() + 1);

    // The undo: its preview lists every step, "Продолжить…" goes on to the question.
    int steps = -1;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m->objectName() != u"UndoPreviewDialog"_s)
            return;
        poll.stop();
        steps = m->findChild<QTableView*>(u"UndoPreviewGrid"_s)->model()->rowCount();
        m->findChild<QPushButton*>(u"UndoContinueButton"_s)->click();
    });
    poll.start();
    dialogs.confirmations = {true};
    window->findChild<QPushButton*>(u"JournalUndoButton"_s)->click();
    EXPECT_EQ(steps, kinds.size());
    EXPECT_EQ(dialogs.defaultButtons.value(0), DefaultButton::No);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE IsRemoved = 0 AND "
                            "TableNumber IN ('1', '2')"_s),
              0);
    ASSERT_EQ(runs->model()->rowCount(), 2);
    EXPECT_EQ(column(runs, u"Источник"_s).value(0), u"Отмена переноса №1"_s);
    ws.setPorts(nullptr, nullptr, nullptr, nullptr);
}
