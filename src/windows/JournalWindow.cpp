#include "windows/JournalWindow.h"

#include "windows/TextTableModel.h"
#include "workspace/Workspace.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QTableView* tableView(QWidget* parent, const QString& name, TextTableModel* model) {
    auto* t = new QTableView(parent);
    t->setObjectName(name);
    t->setModel(model);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAlternatingRowColors(true);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Columns as wide as their texts, none wider than `widest`.
void fitColumns(QTableView* t, int widest) {
    t->resizeColumnsToContents();
    for (int c = 0; c < t->model()->columnCount(); ++c)
        t->setColumnWidth(c, std::min(t->columnWidth(c), widest));
}

// The kind the filter keeps; none for "все".
std::optional<Journal::ChangeKind> kindOf(const QComboBox* box) {
    const int k = box->currentData().toInt();
    if (k == 0)
        return std::nullopt;
    return Journal::ChangeKind(k);
}

} // namespace

JournalWindow::JournalWindow(Workspace& ws, QWidget* parent) : QDialog(parent), m_ws(ws) {
    setObjectName(u"JournalWindow"_s);
    setWindowTitle(u"Журнал изменений"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(false);
    resize(1200, 700);

    m_state = new QLabel(this);
    m_state->setObjectName(u"JournalState"_s);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_runModel = new TextTableModel(this);
    m_runs = tableView(this, u"JournalRuns"_s, m_runModel);

    m_kind = new QComboBox(this);
    m_kind->setObjectName(u"JournalKindFilter"_s);
    m_kind->addItem(u"все"_s, 0);
    for (const Journal::ChangeKind k : {Journal::ChangeKind::Insert, Journal::ChangeKind::Update,
                                        Journal::ChangeKind::Delete, Journal::ChangeKind::Service})
        m_kind->addItem(Journal::kindName(k), int(k));
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"JournalSearch"_s);
    m_search->setPlaceholderText(u"Табельный номер или ФИО"_s);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(260);
    auto* find = new QPushButton(u"Найти"_s, this);
    find->setObjectName(u"JournalFindButton"_s);
    m_export = new QPushButton(u"Экспорт в CSV"_s, this);
    m_export->setObjectName(u"JournalExportButton"_s);
    m_undo = new QPushButton(JournalCommands::kUndoTitle, this);
    m_undo->setObjectName(u"JournalUndoButton"_s);
    m_shown = new QLabel(this);
    m_shown->setObjectName(u"JournalShown"_s);
    m_changeModel = new TextTableModel(this);
    m_changes = tableView(this, u"JournalChanges"_s, m_changeModel);

    auto* bottom = new QWidget(this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(u"Вид:"_s, bottom));
    tools->addWidget(m_kind);
    tools->addSpacing(16);
    tools->addWidget(m_search);
    tools->addWidget(find);
    tools->addStretch();
    tools->addWidget(m_export);
    tools->addWidget(m_undo);
    auto* lower = new QVBoxLayout(bottom);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->addLayout(tools);
    lower->addWidget(m_shown);
    lower->addWidget(m_changes, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_runs);
    split->addWidget(bottom);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_state);
    v->addWidget(split, 1);

    connect(m_runs->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_searching = false;
        showChanges();
    });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        if (m_searching)
            search();
        else
            showChanges();
    });
    connect(find, &QPushButton::clicked, this, &JournalWindow::search);
    connect(m_search, &QLineEdit::returnPressed, this, &JournalWindow::search);
    connect(m_export, &QPushButton::clicked, this, &JournalWindow::exportShown);
    connect(m_undo, &QPushButton::clicked, this, &JournalWindow::undoSelected);
}

void JournalWindow::showJournal() {
    reloadRuns();
    show();
    raise();
    activateWindow();
}

void JournalWindow::reloadRuns() {
    const qint64 selected = selectedRun();
    if (!JournalCommands::openJournal(m_ws)) {
        m_state->setText(m_ws.journalFile.isEmpty()
                             ? u"Журнал изменений не ведётся"_s
                             : u"Журнал изменений не открыт: "_s + m_ws.journal().errorText());
        m_runModel->setTable({});
        m_changeModel->setTable({});
        m_undo->setEnabled(false);
        return;
    }
    const Journal::Store& store = m_ws.journal();
    m_runModel->setTable(JournalCommands::runTable(store));
    m_state->setText(u"Файл журнала: "_s + store.path() + u"    переносов: "_s +
                     QString::number(m_runModel->rowCount()) + u"    изменений: "_s +
                     QString::number(store.changeCount()));
    fitColumns(m_runs, 320);
    const qsizetype row = m_runModel->table().ids.indexOf(selected);
    if (row >= 0)
        m_runs->selectRow(int(row));
    else
        showChanges();
}

qint64 JournalWindow::selectedRun() const {
    const QModelIndexList rows = m_runs->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return 0;
    return m_runModel->table().ids.value(rows.first().row());
}

void JournalWindow::showChanges() {
    const qint64 run = selectedRun();
    m_undo->setEnabled(run != 0);
    if (run == 0 || !m_ws.journal().isOpen()) {
        m_changeModel->setTable({});
        m_shown->setText(u"Выберите перенос или найдите сотрудника"_s);
        return;
    }
    const Journal::Store& store = m_ws.journal();
    m_changeModel->setTable(
        JournalCommands::changeTable(store, store.changesOfRun(run), false, kindOf(m_kind)));
    m_shown->setText(u"Изменения переноса №%1: %2"_s.arg(
        QString::number(run), QString::number(m_changeModel->rowCount())));
    fitColumns(m_changes, 320);
}

void JournalWindow::search() {
    const QString text = m_search->text().trimmed();
    if (text.isEmpty() || !m_ws.journal().isOpen()) {
        m_searching = false;
        showChanges();
        return;
    }
    m_searching = true;
    const Journal::Store& store = m_ws.journal();
    m_changeModel->setTable(
        JournalCommands::changeTable(store, store.changesOfEmployees(text), true, kindOf(m_kind)));
    m_shown->setText(u"Изменения сотрудника «%1» во всех переносах: %2"_s.arg(
        text, QString::number(m_changeModel->rowCount())));
    fitColumns(m_changes, 320);
}

void JournalWindow::exportShown() {
    // The lower table as shown; with nothing in it, the runs.
    const JournalCommands::TextTable& shown =
        m_changeModel->rowCount() > 0 ? m_changeModel->table() : m_runModel->table();
    JournalCommands::exportCsv(m_ws, shown);
}

void JournalWindow::undoSelected() {
    const qint64 run = selectedRun();
    if (run == 0)
        return;
    JournalCommands::undoRun(m_ws, run,
                             [this](const Journal::UndoPlan& plan) { return previewUndo(plan); });
    reloadRuns();
}

bool JournalWindow::previewUndo(const Journal::UndoPlan& plan) {
    QDialog dialog(this);
    dialog.setObjectName(u"UndoPreviewDialog"_s);
    dialog.setWindowTitle(u"Отмена переноса №"_s + QString::number(plan.run) + u": просмотр"_s);
    dialog.resize(1000, 520);
    auto* counts = new QLabel(JournalCommands::undoQuestion(plan).section(u"\n\n"_s, 1), &dialog);
    counts->setObjectName(u"UndoPreviewCounts"_s);
    auto* model = new TextTableModel(&dialog);
    JournalCommands::TextTable t;
    t.header = {u"№"_s, u"Изменение"_s, u"Вердикт"_s, u"Шаг"_s};
    for (const Journal::UndoStep& s : plan.steps)
        t.rows.append({QString::number(s.change.seq), Journal::describe(s.change),
                       Journal::verdictName(s.verdict), s.text});
    model->setTable(std::move(t));
    auto* grid = tableView(&dialog, u"UndoPreviewGrid"_s, model);
    fitColumns(grid, 460);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* go = buttons->addButton(u"Продолжить…"_s, QDialogButtonBox::AcceptRole);
    go->setObjectName(u"UndoContinueButton"_s);
    auto* close = buttons->addButton(u"Закрыть"_s, QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(counts);
    v->addWidget(grid, 1);
    v->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}
