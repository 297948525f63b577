/*
 * Keeps the mapping row visible by laying a second, one-row table view over the top of the grid.
 * Both views share one model and one selection, while column widths, row height and horizontal
 * position are copied across by signals and by placeFrozenRow(). The order of calls is setModel(),
 * setFrozenRowDelegate(), then openMappingEditors(); before the second of these the frozen view
 * has no model and stays hidden.
 */
#include "windows/WorkingTableView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

using namespace Qt::Literals::StringLiterals;

WorkingTableView::WorkingTableView(QWidget* parent) : QTableView(parent) {
    m_frozen = new QTableView(this);
    m_frozen->setObjectName(u"MappingRowView"_s);
    // Keyboard focus stays with the grid; only the drop-downs inside the frozen row can take it.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->horizontalHeader()->hide();
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setWordWrap(false);
    m_frozen->viewport()->installEventFilter(this);
    m_frozen->verticalHeader()->viewport()->installEventFilter(this);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) { m_frozen->setColumnWidth(column, size); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int) {
        if (row == 0)
            placeFrozenRow();
    });
    // The two views scroll sideways together; the frozen one never scrolls down.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozen->horizontalScrollBar(),
            &QScrollBar::setValue);
    // The two connections do not chase each other: setValue() with the value already held emits
    // nothing.
    connect(m_frozen->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v != 0)
            m_frozen->verticalScrollBar()->setValue(0);
    });
}

// setItemDelegate() takes no ownership, so the delegate is given the frozen view as parent and
// dies with it.
void WorkingTableView::setFrozenRowDelegate(QAbstractItemDelegate* delegate) {
    delegate->setParent(m_frozen);
    m_frozen->setModel(model());
    m_frozen->setItemDelegate(delegate);
    // Must follow setModel(), which installs a fresh selection model of its own.
    m_frozen->setSelectionModel(selectionModel());
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        copyColumnWidths();
        placeFrozenRow();
    });
    copyColumnWidths();
    placeFrozenRow();
}

void WorkingTableView::openMappingEditors() {
    for (QTableView* view : {static_cast<QTableView*>(this), m_frozen}) {
        QAbstractItemModel* m = view->model();
        if (!m)
            continue;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(0, c);
            // An open editor is closed first, so that each call builds the drop-downs anew.
            if (view->isPersistentEditorOpen(i))
                view->closePersistentEditor(i);
            if (m->rowCount() > 0)
                view->openPersistentEditor(i);
        }
    }
    if (m_readOnly)
        setReadOnly(true); // drop-downs opened during a run take no input either
    // The grid's own drop-downs lie under the frozen row: Tab goes to the visible ones.
    if (model())
        for (int c = 0; c < model()->columnCount(); ++c)
            if (QWidget* w = indexWidget(model()->index(0, c)))
                w->setFocusPolicy(Qt::NoFocus);
    placeFrozenRow();
}

void WorkingTableView::setReadOnly(bool readOnly) {
    // The triggers are saved only on a real change: a second setReadOnly(true) would otherwise
    // store NoEditTriggers as the value to restore. The loop below runs regardless, which lets
    // openMappingEditors() disable newly made drop-downs.
    if (readOnly != m_readOnly) {
        if (readOnly) {
            m_editTriggers = editTriggers();
            setEditTriggers(NoEditTriggers);
        } else {
            setEditTriggers(m_editTriggers);
        }
        m_readOnly = readOnly;
    }
    for (QTableView* view : {static_cast<QTableView*>(this), m_frozen})
        if (QAbstractItemModel* m = view->model())
            for (int c = 0; c < m->columnCount(); ++c)
                if (QWidget* w = view->indexWidget(m->index(0, c)))
                    w->setEnabled(!readOnly);
}

void WorkingTableView::scrollToOrigin() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void WorkingTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    // A data row brought to the top would lie under the frozen row: show one row more.
    if (index.isValid() && index.row() > 0 && rowViewportPosition(index.row()) < rowHeight(0)) {
        QScrollBar* v = verticalScrollBar();
        // By item, row 10 at the top sets the bar to 9, so row 9 lies under the frozen row and row
        // 10 just below it. By pixel, with the bar at 300, the row at 5 and a frozen height of 24,
        // the bar goes to 300 - (24 - 5) = 281 and the row lands at 24.
        if (verticalScrollMode() == ScrollPerItem)
            v->setValue(std::max(0, verticalHeader()->visualIndex(index.row()) - 1));
        else
            v->setValue(
                std::max(0, v->value() - (rowHeight(0) - rowViewportPosition(index.row()))));
    }
}

// Qt calls this when the viewport or the headers change size, so the frozen row is fitted again
// after the grid's own layout.
void WorkingTableView::updateGeometries() {
    QTableView::updateGeometries();
    placeFrozenRow();
}

bool WorkingTableView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == m_frozen->viewport() || watched == m_frozen->verticalHeader()->viewport())) {
        // The wheel over the frozen row scrolls the grid.
        QCoreApplication::sendEvent(viewport(), event);
        // Returning true keeps the frozen view from handling the same wheel event itself.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// Safe to call at any time to bring the overlay in line with the grid; it hides the overlay when
// there is no row or column to show.
void WorkingTableView::placeFrozenRow() {
    if (!m_frozen->model() || model()->rowCount() == 0 || model()->columnCount() == 0) {
        m_frozen->hide();
        return;
    }
    const int h = rowHeight(0);
    // Equal header widths make the columns of both views start at the same x; the geometry below
    // spans that header plus the grid's viewport.
    m_frozen->verticalHeader()->setFixedWidth(verticalHeader()->width());
    m_frozen->setRowHeight(0, h);
    const QRect vp = viewport()->geometry();
    m_frozen->setGeometry(frameWidth(), vp.top(), verticalHeader()->width() + vp.width(), h);
    m_frozen->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_frozen->show();
    m_frozen->raise();
}

void WorkingTableView::copyColumnWidths() {
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c)
        m_frozen->setColumnWidth(c, columnWidth(c));
}
