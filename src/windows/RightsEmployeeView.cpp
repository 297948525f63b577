/*
 * Shows the entries of the rights list as a two-level tree, headings above and checkable rows
 * below, and passes the operator's ticks back to the list. Everything goes by position: row i of
 * m_items and the index stored in that row both mean entry i, so rows have to be appended in entry
 * order. A reset rebuilds the tree, while the other two signals touch only the range they name.
 * m_updating is raised while the view writes to its own items, so that those writes are not taken
 * for ticks.
 */
#include "windows/RightsEmployeeView.h"

#include "workspace/RightsList.h"

#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;

namespace {
// Set on entry rows only; a heading has no value under this role, which is how the change handler
// tells the two apart.
constexpr int kIndexRole = Qt::UserRole + 1;
}

RightsEmployeeView::RightsEmployeeView(RightsList& rights, QWidget* parent)
    : QTreeWidget(parent), m_rights(rights) {
    setColumnCount(RightsList::ColumnCount);
    QStringList headers;
    for (int c = 0; c < RightsList::ColumnCount; ++c)
        headers.append(RightsList::headerText(c));
    setHeaderLabels(headers);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemsExpandable(false);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);

    connect(&rights, &RightsList::entriesReset, this, &RightsEmployeeView::rebuild);
    connect(&rights, &RightsList::entriesAppended, this, &RightsEmployeeView::append);
    connect(&rights, &RightsList::entriesChanged, this, &RightsEmployeeView::update);
    // itemChanged also fires for text, font and check states written by code, hence the m_updating
    // test.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_updating || column != 0 || !item->data(0, kIndexRole).isValid())
            return;
        m_rights.setMarked(item->data(0, kIndexRole).toInt(), item->checkState(0) == Qt::Checked);
    });
    rebuild();
}

void RightsEmployeeView::rebuild() {
    m_updating = true;
    clear();
    // clear() has deleted the items, so both pointer lists must be emptied before append measures
    // them.
    m_groups.clear();
    m_items.clear();
    m_updating = false;
    if (!m_rights.entries().isEmpty())
        append(0, int(m_rights.entries().size()) - 1);
}

QTreeWidgetItem* RightsEmployeeView::groupItem(int group) {
    // Fills any gap, keeping list position equal to group number: with one heading present, group
    // 2 creates headings 1 and 2.
    while (m_groups.size() <= group) {
        auto* heading = new QTreeWidgetItem(this);
        heading->setText(0, m_rights.groups().value(m_groups.size(), RightsList::kGroupHeader));
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setFirstColumnSpanned(true);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        heading->setExpanded(true);
        m_groups.append(heading);
    }
    return m_groups[group];
}

void RightsEmployeeView::fill(QTreeWidgetItem* item, int index) {
    const RightsEntry& e = m_rights.entries()[index];
    for (int c = 0; c < RightsList::ColumnCount; ++c)
        item->setText(c, RightsList::cellText(e, c));
    item->setCheckState(0, e.marked ? Qt::Checked : Qt::Unchecked);
}

void RightsEmployeeView::append(int first, int last) {
    m_updating = true;
    for (int i = first; i <= last && i < m_rights.entries().size(); ++i) {
        auto* item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(0, kIndexRole, i);
        fill(item, i);
        QTreeWidgetItem* heading = groupItem(m_rights.entries()[i].group);
        heading->addChild(item);
        heading->setExpanded(true);
        m_items.append(item);
    }
    m_updating = false;
}

void RightsEmployeeView::update(int first, int last) {
    m_updating = true;
    for (int i = first; i <= last && i < m_items.size(); ++i)
        fill(m_items[i], i);
    m_updating = false;
}
