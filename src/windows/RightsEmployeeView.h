#pragma once

#include <QList>
#include <QTreeWidget>

class RightsList;

// The rights window's employee list: one heading per filling ("--- ---") holding its
// entries with their check marks, in report columns. Follows the RightsList's signals;
// the operator's marks go back through RightsList::setMarked.
class RightsEmployeeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit RightsEmployeeView(RightsList& rights, QWidget* parent = nullptr);

private:
    void rebuild();
    void append(int first, int last);
    void update(int first, int last);
    QTreeWidgetItem* groupItem(int group);
    void fill(QTreeWidgetItem* item, int index);

    RightsList& m_rights;
    QList<QTreeWidgetItem*> m_groups;
    QList<QTreeWidgetItem*> m_items;
    bool m_updating = false;
};
