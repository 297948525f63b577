/*
 * Shows the workspace's candidate list in a table and turns button clicks into calls on it. Clicks
 * go to CandidateList or CandidateCommands; the list answers with signals that update the fields,
 * the bar, the column widths and the buttons, so the handlers here never touch those widgets
 * directly. Show and hide events tell the list when the window opens and closes. A close request
 * from the list merely hides the window and so ends in the same hide event.
 */
#include "windows/TForm2.h"

#include "commands/CandidateCommands.h"
#include "windows/CandidateTableModel.h"
#include "workspace/CandidateList.h"
#include "workspace/Workspace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both flags are cleared because a push button inside a QDialog is auto-default unless told
// otherwise.
QPushButton* commandButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // A dialog's Return key must not start a pass.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* readOnlyField(QWidget* parent, const QString& name, int minimumWidth) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(minimumWidth);
    return e;
}

} // namespace

TForm2::TForm2(Workspace& ws, QWidget* parent) : QDialog(parent), m_ws(ws) {
    setObjectName(u"TForm2"_s);
    setWindowTitle(u"Анализ на удаление сотрудников"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(false);
    resize(1000, 600);
    CandidateList& list = m_ws.candidates;

    m_selectAll = commandButton(this, u"SelectAllButton"_s, u"Выделить всех"_s);
    m_clearSelection = commandButton(this, u"ClearSelectionButton"_s, u"Снять выделение"_s);
    m_delete = commandButton(this, u"DeleteButton"_s, u"Подключиться и удалить выбранных"_s);
    m_block = commandButton(this, u"BlockButton"_s, u"Подключиться и заблок./разблок. выбранных"_s);
    m_status = readOnlyField(this, u"StatusEdit"_s, 160);
    m_total = readOnlyField(this, u"TotalEdit"_s, 90);
    m_total->setAlignment(Qt::AlignRight);

    m_model = new CandidateTableModel(list, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"CandidateGrid"_s);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The row selection is just a cursor: the commands are handed the workspace, not the grid's
    // current row.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    // Fixed row heights keep thousands of rows cheap to lay out.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"CandidateProgress"_s);
    m_progress->setTextVisible(true);
    m_progress->setFormat(u"%p%"_s);

    auto* commands = new QHBoxLayout;
    commands->addWidget(m_selectAll);
    commands->addWidget(m_clearSelection);
    commands->addSpacing(16);
    commands->addWidget(m_delete);
    commands->addWidget(m_status);
    commands->addSpacing(16);
    commands->addWidget(m_block);
    commands->addStretch(1);

    auto* bottom = new QHBoxLayout;
    auto* totalLabel = new QLabel(u"Всего записей"_s, this);
    totalLabel->setBuddy(m_total);
    bottom->addWidget(totalLabel);
    bottom->addWidget(m_total);
    bottom->addSpacing(16);
    bottom->addWidget(m_progress, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_ws.candidates.selectAll(); });
    connect(m_clearSelection, &QPushButton::clicked, this,
            [this] { m_ws.candidates.clearSelection(); });
    connect(m_delete, &QPushButton::clicked, this,
            [this] { CandidateCommands::deleteSelected(m_ws); });
    connect(m_block, &QPushButton::clicked, this,
            [this] { CandidateCommands::blockSelected(m_ws); });

    // The list outlives the window. With `this` as receiver, Qt drops these connections when the
    // window is destroyed.
    connect(&list, &CandidateList::fieldsChanged, this, &TForm2::refreshFields);
    connect(&list, &CandidateList::progressChanged, this, &TForm2::showProgress);
    // Hiding a QDialog also ends its exec() loop, so a modal showCandidates() returns by this path
    // too.
    connect(&list, &CandidateList::closeRequested, this, &QWidget::hide);
    // Only an emptied table is refitted here, to its headers. A reset that brings rows keeps the
    // widths until the next showCandidates().
    connect(&list, &CandidateList::rowsReset, this, [this] {
        if (m_model->rowCount() == 0)
            fitColumns();
    });
    connect(&list, &CandidateList::passRunningChanged, this, [this](bool running) {
        for (QPushButton* b : {m_selectAll, m_clearSelection, m_delete, m_block})
            b->setEnabled(!running);
    });

    // The list may already hold text and progress from before the connections were made, so its
    // present state is read once.
    refreshFields();
    showProgress(list.progressValue(), list.progressMaximum());
    fitColumns();
}

// Model and grid are both children, and the model was created first, so Qt would delete it while
// the grid still used it. Detaching it avoids that order.
TForm2::~TForm2() {
    m_grid->setModel(nullptr);
}

// exec() makes the dialog modal for that one run, so a later show() is modeless again. A modal
// call on a visible window gives windowClosed(), then windowShown(), then windowClosed() once the
// user closes it.
void TForm2::showCandidates(bool modal) {
    fitColumns();
    if (modal) {
        if (isVisible())
            hide(); // shown again below as a modal window
        exec();
        return;
    }
    if (isVisible()) // no show event: clear the fields as a fresh show would
        m_ws.candidates.windowShown();
    show();
    raise();
    activateWindow();
}

// Restoring a minimised window is a spontaneous show and must not count as a new opening, which
// would clear the fields.
void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        m_ws.candidates.windowShown();
}

void TForm2::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Minimising is spontaneous; closing, Escape and a completed pass are not.
    if (!event->spontaneous())
        m_ws.candidates.windowClosed();
}

void TForm2::refreshFields() {
    m_status->setText(m_ws.candidates.statusText());
    m_total->setText(m_ws.candidates.total());
}

void TForm2::showProgress(int value, int maximum) {
    // 0 of 0 would make the bar a busy indicator.
    m_progress->setRange(0, std::max(maximum, 1));
    // QProgressBar ignores a value above its maximum, so the value is capped: 7 of 5 shows as 5 of
    // 5, and 0 of 0 as 0 of 1.
    m_progress->setValue(std::min(value, std::max(maximum, 1)));
}

void TForm2::fitColumns() {
    // Content and header with a margin of 4 pixels.
    m_grid->resizeColumnsToContents();
    // The margin does not pile up over repeated calls, because the widths were just measured
    // afresh: a column needing 80 pixels becomes 84 each time.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, m_grid->columnWidth(c) + 4);
}
