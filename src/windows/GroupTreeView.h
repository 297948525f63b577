#pragma once

#include <QIcon>
#include <QTreeWidget>

// The group tree of the analysis windows: each item carries the index of its node in the
// window's model (column 0, NodeRole) and its picture (PictureRole: 0 removed, 1 active).
class GroupTreeView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int NodeRole = Qt::UserRole;
    static constexpr int PictureRole = Qt::UserRole + 1;

    explicit GroupTreeView(QWidget* parent = nullptr);

    // Under `parent`, or at the top when it is null.
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text, int picture, int node);
    // -1 for none.
    static int nodeOf(const QTreeWidgetItem* item);
    int currentNode() const { return nodeOf(currentItem()); }

private:
    QIcon m_pictures[2];
};
