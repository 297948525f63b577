/*
 * Fills a single-column, read-only tree whose items carry their model index and picture number as
 * item data. addNode() writes that data and nodeOf() reads the index back, so a selection can be
 * traced to the model.
 */
#include "windows/GroupTreeView.h"

#include <QHeaderView>
#include <QStyle>

GroupTreeView::GroupTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true); // keeps ten thousand nodes cheap to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    m_pictures[0] = style()->standardIcon(QStyle::SP_TrashIcon);
    m_pictures[1] = style()->standardIcon(QStyle::SP_DirIcon);
}

QTreeWidgetItem* GroupTreeView::addNode(QTreeWidgetItem* parent, const QString& text, int picture,
                                        int node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    // Any picture but 0 gets the second icon, while PictureRole below keeps the number as passed.
    item->setIcon(0, m_pictures[picture == 0 ? 0 : 1]);
    item->setData(0, NodeRole, node);
    item->setData(0, PictureRole, picture);
    return item;
}

int GroupTreeView::nodeOf(const QTreeWidgetItem* item) {
    // -1 cannot be confused with the first node, whose index is 0.
    return item ? item->data(0, NodeRole).toInt() : -1;
}
