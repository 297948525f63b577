/*
 * Shows departments as a tree beside a head count table, both fed by a DepartmentReport. An
 * analysis puts just the root departments in the tree; making an item current asks the report for
 * its children and hangs them below it. Tree items carry indexes into the report's node list,
 * which is how a selection finds its way back to the report. Head counts are worked out for the
 * current node, and the table is then refilled from the report.
 */
#include "windows/TForm4.h"

#include "windows/GroupTreeView.h"
#include "workspace/Workspace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm4::TForm4(Workspace& ws, QWidget* parent, Dialogs* dialogs)
    : TreeAnalysisDialog(ws, parent, dialogs,
                         {u"TForm4"_s, u"Анализ данных по подразделению"_s, QSize(1000, 640),
                          u"DepartmentProgress"_s, u"DepartmentTree"_s}) {
    m_report = std::make_unique<DepartmentReport>(ws.db, ws.pump(), *m_progressPort, *m_dialogs,
                                                  ws.state.StopRequested, [&ws] {
                                                      // Looked up when the report calls, not when the
                                                      // window is built, so the command may be set later;
                                                      // an empty one is skipped.
                                                      if (ws.commands.connectDatabase)
                                                          ws.commands.connectDatabase();
                                                  });

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(u"HeadCountGrid"_s);
    m_table->setHorizontalHeaderLabels(HeadCountTable::header());
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_tree);
    split->addWidget(m_table);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    // Creates the buttons that the connects below use, so it cannot move after them.
    layout->addWidget(buildCommandPanel());
    layout->addWidget(split, 1);
    layout->addWidget(m_progress);

    connect(m_analyse, &QPushButton::clicked, this, &TForm4::analyse);
    connect(m_headCounts, &QPushButton::clicked, this, &TForm4::headCounts);
    bindTreeButtons();
    // The current node is read at the click, so the export follows the latest selection.
    connect(m_photos, &QPushButton::clicked, this,
            [this] { m_report->exportPhotos(m_tree->currentNode()); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_report->saveReport(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { nodeSelected(item); });
    // The first click of a double click has already made the item current, so its children are
    // loaded before headCounts() reads the node.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_tree->currentItem())
            headCounts();
    });
    // Fills the grid from the report's initial table, before any command has run.
    showTable();
}

TForm4::~TForm4() = default;

QWidget* TForm4::buildCommandPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"DepartmentCommands"_s);
    m_analyse = commandButton(panel, u"AnalyseButton"_s, u"Анализ данных"_s);
    m_headCounts = commandButton(panel, u"HeadCountButton"_s, u"Данные по выбр. подр."_s);
    m_collapse = commandButton(panel, u"CollapseButton"_s, u"Свернуть"_s);
    m_expand = commandButton(panel, u"ExpandButton"_s, u"Развернуть"_s);
    m_photos =
        commandButton(panel, u"PhotoExportButton"_s, u"Сохранить фото сотр. выбранного подр."_s);
    m_save = commandButton(panel, u"SaveReportButton"_s, u"Сохранить отчет"_s);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {m_analyse, m_headCounts, m_collapse, m_expand})
        h->addWidget(b);
    h->addStretch(1);
    h->addWidget(m_photos);
    h->addWidget(m_save);
    return panel;
}

// The tree is emptied before the report runs, so no item is left holding an index into the
// previous node list.
void TForm4::analyse() {
    {
        // Without the block, clearing could change the current item and send nodeSelected() to the
        // report with an old index. The scope ends before the new analysis, so later selections
        // are heard again.
        const QSignalBlocker block(m_tree); // clearing selects nothing
        m_tree->clear();
    }
    m_report->analyse();
    const QList<DepartmentNode>& nodes = m_report->nodes();
    // Children are left out here; nodeSelected() adds them on demand.
    for (int n : m_report->roots())
        m_tree->addNode(nullptr, nodes[n].name, 1, n);
    m_tree->expandAll();
}

void TForm4::nodeSelected(QTreeWidgetItem* item) {
    const int node = GroupTreeView::nodeOf(item);
    // A negative index means there is no node to load.
    if (node < 0)
        return;
    const QList<DepartmentNode>& nodes = m_report->nodes();
    // Each returned index becomes a new item with no check for one already there, so revisiting a
    // node stays free of duplicates only if select() returns just the children not yet shown.
    for (int child : m_report->select(node))
        m_tree->addNode(item, nodes[child].name, 1, child);
    item->setExpanded(true);
}

// Serves both the button and the double click.
void TForm4::headCounts() {
    m_report->headCounts(m_tree->currentNode());
    showTable();
}

// Row 0 of `cells` holds the captions and is skipped, so cells[1] lands in table row 0. Five rows
// of cells give four table rows, and captions alone give an empty table. At least that caption row
// is needed, and three cells in each row after it.
void TForm4::showTable() {
    const QList<QStringList> cells = m_report->table().cells();
    m_table->clearContents();
    m_table->setRowCount(int(cells.size()) - 1); // the header row is the table's header
    for (int r = 1; r < cells.size(); ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[r][c]);
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item; clearContents() deletes it at the next
            // refill.
            m_table->setItem(r - 1, c, item);
        }
    }
    m_table->resizeColumnsToContents();
}
