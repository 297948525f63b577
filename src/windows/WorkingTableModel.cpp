/*
 * Serves the workspace's table to the views cell by cell and writes edits back to it. Reads go
 * straight to the table; only decoded pictures are cached here. An edit in row 0 goes through
 * MainCommands::chooseMapping, one in another row goes into the cell itself, and both are refused
 * while a run is active. Code that changes the table by other means has to call reload(),
 * rowsChanged() or headerRowsChanged() for the views to notice.
 */
#include "windows/WorkingTableModel.h"

#include "commands/MainCommands.h"
#include "workspace/Workspace.h"

#include <QBrush>

WorkingTableModel::WorkingTableModel(Workspace& ws, QObject* parent)
    : QAbstractTableModel(parent), m_ws(ws) {}

QColor WorkingTableModel::headerColor() {
    return QColor(185, 209, 234);
} // gradient active caption

QColor WorkingTableModel::suggestedColor() {
    return QColor(255, 232, 140);
}

QColor WorkingTableModel::unmatchedColor() {
    return QColor(255, 150, 150);
}

// A table has no child rows, so a valid parent gets 0, as QAbstractTableModel expects.
int WorkingTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_ws.table.rowCount();
}

int WorkingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_ws.table.columnCount();
}

QVariant WorkingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // Laying out a cell of megabytes costs the paint gigabytes and minutes: the grid
        // shows a prefix, the table keeps (and the import uses) the whole text.
        QString text = m_ws.table.cell(col, row);
        if (text.size() > kDisplayedCellLength)
            return QStringView(text).first(kDisplayedCellLength).toString() + u'…';
        return text;
    }
    case Qt::EditRole:
        return m_ws.table.cell(col, row);
    case Qt::BackgroundRole:
        if (row == 0) {
            const auto it = m_ws.mappingMarks.constFind(col);
            if (it == m_ws.mappingMarks.cend())
                return {};
            return QBrush(it->suggested ? suggestedColor() : unmatchedColor());
        }
        // With HeadrLine at 2, rows 1 and 2 are coloured; with 6, the cap stops at row 4.
        if (row >= 1 && row <= std::min(m_ws.options.HeadrLine, kMaxHeaderRows))
            return QBrush(headerColor());
        return {};
    case Qt::ToolTipRole:
        if (row == 0)
            if (const auto it = m_ws.mappingMarks.constFind(col); it != m_ws.mappingMarks.cend())
                return it->text;
        return {};
    case Qt::DecorationRole: {
        const CellPicture* p = row > 0 ? m_ws.table.picture(col, row) : nullptr;
        if (!p)
            return {};
        // Row in the high half, column in the low half: row 2, column 3 gives 0x0000000200000003,
        // so no two cells share a key.
        const quint64 key = (quint64(quint32(row)) << 32) | quint32(col);
        auto it = m_pixmaps.find(key);
        if (it == m_pixmaps.end()) {
            QPixmap pm;
            pm.loadFromData(p->bytes);
            if (!pm.isNull() && p->size.isValid() && pm.size() != p->size)
                pm = pm.scaled(p->size, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation); // as the sheet shows it
            // A picture that fails to decode is stored as a null pixmap, so later paints do not
            // try it again.
            it = m_pixmaps.insert(key, pm);
        }
        return it->isNull() ? QVariant() : QVariant(*it);
    }
    default:
        return {};
    }
}

bool WorkingTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // Committing an unchanged text stops here, so an editor that merely closes neither repeats the
    // mapping choice nor repaints.
    if (m_ws.table.cell(index.column(), index.row()) == text)
        return false;
    if (m_ws.runActive())
        return false; // a run reads the table
    if (index.row() == 0) {
        MainCommands::chooseMapping(m_ws, index.column(), text);
        // A choice confirms a suggestion: every mark of the row may change.
        Q_EMIT dataChanged(this->index(0, 0), this->index(0, columnCount() - 1));
        return true;
    }
    m_ws.table.setCell(index.column(), index.row(), text);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags WorkingTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_ws.runActive())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Columns count from 1, but rows keep their index: the mapping row is 0 and the first row below it
// is 1.
QVariant WorkingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    return QString::number(orientation == Qt::Horizontal ? section + 1 : section);
}

// The cache is keyed by position, and after a replacement the same position means another cell, so
// it is emptied before the views read again.
void WorkingTableModel::reload() {
    beginResetModel();
    m_pixmaps.clear();
    endResetModel();
}

// The range is clamped to the table: rows 5..100 of a 20-row table are announced as 5..19.
void WorkingTableModel::rowsChanged(int first, int last) {
    if (rowCount() == 0 || columnCount() == 0)
        return;
    Q_EMIT dataChanged(index(std::max(first, 0), 0),
                       index(std::min(last, rowCount() - 1), columnCount() - 1));
}

// Covers the rows up to the cap, not just the new header rows, because rows that leave the header
// must lose their colour: going from 3 to 1 repaints rows 2 and 3 as well.
void WorkingTableModel::headerRowsChanged() {
    const int last = std::min(kMaxHeaderRows, rowCount() - 1);
    if (last >= 1 && columnCount() > 0)
        Q_EMIT dataChanged(index(1, 0), index(last, columnCount() - 1), {Qt::BackgroundRole});
}
