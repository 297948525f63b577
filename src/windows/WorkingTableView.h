#pragma once

#include <QTableView>

class QAbstractItemDelegate;

// The working table's grid (AdvStringGrid1). Its mapping row (row 0) stays in view while
// the operator scrolls down: a one-row view over the same model, with its own drop-downs,
// lies over the grid's top row and follows the grid's columns and horizontal scrolling.
// The grid keeps row 0 and its drop-downs too, so both edit the same mapping cells.
class WorkingTableView : public QTableView {
    Q_OBJECT
public:
    explicit WorkingTableView(QWidget* parent = nullptr);

    // Call after setModel(): the frozen row views the same model with `delegate` (owned by
    // the frozen row; a delegate must not be shared between views).
    void setFrozenRowDelegate(QAbstractItemDelegate* delegate);

    // Opens the always-visible drop-downs of row 0 in both views.
    void openMappingEditors();
    // During a run: no cell editor and no mapping drop-down takes input.
    void setReadOnly(bool readOnly);
    // Back to the first row and the first column.
    void scrollToOrigin();

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFrozenRow();
    void copyColumnWidths();

    QTableView* m_frozen = nullptr;
    bool m_readOnly = false;
    EditTriggers m_editTriggers;
};
