#include "windows/TForm3.h"

#include "shell/KxError.h"
#include "shell/OperationLog.h"
#include "windows/ClickableWidgets.h"
#include "windows/GroupTreeView.h"
#include "workspace/JournalRun.h"
#include "workspace/Workspace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The box takes its first state from `option` and afterwards writes each toggle back through the
// reference. The link is one-way: a change made to `option` elsewhere does not move the tick. The
// referenced bool must live as long as the box can be toggled.
QCheckBox* optionBox(QWidget* parent, const QString& name, const QString& caption, bool& option) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(option);
    QObject::connect(box, &QCheckBox::toggled, box, [&option](bool on) { option = on; });
    return box;
}

} // namespace

TForm3::TForm3(Workspace& ws, QWidget* parent, Dialogs* dialogs)
    : TreeAnalysisDialog(ws, parent, dialogs,
                         {u"TForm3"_s, u"Анализ структуры"_s, QSize(900, 640),
                          u"StructureProgress"_s, u"GroupTree"_s}) {
    m_structure = std::make_unique<GroupStructure>(ws.db, ws.pump(), *m_progressPort);

    m_log = new LogMemo(this);
    m_log->setObjectName(u"StructureLog"_s);

    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(m_tree);
    top->addWidget(buildCommandPanel());
    top->setStretchFactor(0, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(m_log);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(m_progress);

    LogPane& log = m_structure->log;
    log.setDayLog(&ws.dayLog);
    for (const QString& line : log.lines())
        m_log->appendPlainText(line);
    // One append per batch of lines: the box lays itself out once for it.
    connect(&log, &LogPane::linesShown, m_log,
            [box = m_log](const QStringList& lines) { box->appendPlainText(lines.join(u'\n')); });
    connect(&log, &LogPane::cleared, m_log, &QPlainTextEdit::clear);
    connect(m_log, &LogMemo::doubleClicked, this, [this] { m_structure->log.clear(); });
    connect(m_analyse, &QPushButton::clicked, this, [this] { run(&GroupStructure::analyse); });
    connect(m_removeEmpty, &QPushButton::clicked, this, [this] { removeEmptyGroups(); });
    bindTreeButtons();
}

TForm3::~TForm3() = default;

QWidget* TForm3::buildCommandPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"StructureCommands"_s);
    GroupStructureOptions& o = m_structure->options;
    m_analyse = commandButton(panel, u"AnalyseButton"_s, u"Анализ данных"_s);
    m_showRemoved =
        optionBox(panel, u"ShowRemovedCheck"_s, u"Отображать удаленные\nгруппы"_s, o.showRemoved);
    m_collapse = commandButton(panel, u"CollapseButton"_s, u"Свернуть"_s);
    m_expand = commandButton(panel, u"ExpandButton"_s, u"Развернуть"_s);
    m_removeEmpty = commandButton(panel, u"RemoveEmptyButton"_s, u"Удалить пустые группы"_s);
    m_countVehicles =
        optionBox(panel, u"CountVehiclesCheck"_s, u"Считать с машинами"_s, o.countVehicles);
    m_sapParent =
        optionBox(panel, u"SapParentCheck"_s, u"SapParentIntId=null"_s, o.sapParentIntIdNull);

    auto* v = new QVBoxLayout(panel);
    v->addWidget(m_analyse);
    v->addWidget(m_showRemoved);
    v->addSpacing(8);
    v->addWidget(m_collapse);
    v->addWidget(m_expand);
    v->addSpacing(16);
    v->addWidget(m_removeEmpty);
    v->addWidget(m_countVehicles);
    v->addWidget(m_sapParent);
    v->addStretch(1);
    return panel;
}

void TForm3::run(void (GroupStructure::*command)()) {
    try {
        ((*m_structure).*command)();
    } catch (const std::exception& e) {
        failed(e);
    }
    showTree();
}

// The reason of a failed command stays in the window's log, and so in the day's file.
void TForm3::failed(const std::exception& e) {
    m_progress->setValue(0);
    m_structure->log.add(u"Ошибка: "_s + KxError::textOf(e));
    m_dialogs->showError(KxError::textOf(e));
}

// The groups to mark are listed in the log first; Enter answers no.
void TForm3::removeEmptyGroups() {
    std::optional<JournalRun> journal; // from the confirmation to the pass's end
    try {
        m_structure->removeEmptyGroups([this, &journal](const QStringList& names) {
            if (names.isEmpty())
                return true;
            const QString question = u"Пометить удаленными пустые группы: %1?"_s.arg(names.size());
            if (m_dialogs->confirm(windowTitle(), question, DefaultButton::No)) {
                journal.emplace(m_ws, u"Удалить пустые группы"_s);
                return true;
            }
            m_structure->log.add(OperationLog::declinedLine(question));
            return false;
        });
    } catch (const std::exception& e) {
        failed(e);
    }
    showTree();
}

// Walks the groups breadth first, using `pending` as a queue of node index and parent item. With
// roots 0 and 4, and children 1 and 2 under 0, the items are made in the order 0, 4, 1, 2, so a
// parent item exists before its children need it. Painting is off meanwhile to avoid a redraw per
// node.
void TForm3::showTree() {
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    const QList<StructureNode>& nodes = m_structure->nodes();
    QList<std::pair<int, QTreeWidgetItem*>> pending;
    for (int root : m_structure->roots())
        pending.append({root, nullptr});
    // Parents before children; the model keeps each level in name order.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        // Copied, not referenced: the appends below may reallocate `pending`. The loop also reads
        // size() anew each round, as the queue grows.
        const auto [n, parent] = pending[i];
        QTreeWidgetItem* item = m_tree->addNode(parent, nodes[n].text(), nodes[n].picture(), n);
        for (int child : nodes[n].children)
            pending.append({child, item});
    }
    // Branches the user had collapsed are opened again after each command.
    m_tree->expandAll();
    m_tree->setUpdatesEnabled(true);
}
