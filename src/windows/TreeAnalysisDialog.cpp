/*
 * Builds the widgets common to the tree analysis windows and leaves placing them to the derived
 * class. The constructor names the dialog, makes the progress bar with its port, settles which
 * message boxes to use and adds an empty tree. A derived class then makes its buttons with
 * commandButton(), stores the collapse and expand ones and calls bindTreeButtons().
 */
#include "windows/TreeAnalysisDialog.h"

#include "windows/GroupTreeView.h"

#include <QProgressBar>
#include <QPushButton>

TreeAnalysisDialog::TreeAnalysisDialog(Workspace& ws, QWidget* parent, Dialogs* dialogs,
                                       const Names& names)
    : QDialog(parent), m_ws(ws) {
    setObjectName(names.window);
    setWindowTitle(names.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(names.size);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(names.progress);
    m_progress->setValue(0);
    m_progressPort = std::make_unique<ProgressBarPort>(m_progress);
    // A caller's `dialogs` is only borrowed and must outlive this window; the fallback is owned
    // here and uses this window as parent.
    if (!dialogs) {
        m_ownDialogs = std::make_unique<WidgetDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;

    m_tree = new GroupTreeView(this);
    m_tree->setObjectName(names.tree);
}

TreeAnalysisDialog::~TreeAnalysisDialog() = default;

QPushButton* TreeAnalysisDialog::commandButton(QWidget* parent, const QString& name,
                                               const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false); // Return in the dialog starts no command
    return b;
}

void TreeAnalysisDialog::bindTreeButtons() {
    connect(m_collapse, &QPushButton::clicked, m_tree, &QTreeView::collapseAll);
    connect(m_expand, &QPushButton::clicked, m_tree, &QTreeView::expandAll);
}
