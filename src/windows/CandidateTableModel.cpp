/*
 * Presents the candidate list to Qt views without copying its rows. Cell values are read from the
 * list on demand, while m_count holds the number of rows the views have been told about and
 * changes only inside a model reset or insertion. List signals drive the reset, append and mark
 * handlers; edits go the other way, from setData() to the list.
 */
#include "windows/CandidateTableModel.h"

#include "workspace/CandidateList.h"

// Taking the current size here lets a list that is already filled show its rows before any signal
// arrives.
CandidateTableModel::CandidateTableModel(CandidateList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(&list), m_count(int(list.rows().size())) {
    connect(&list, &CandidateList::rowsReset, this, &CandidateTableModel::reset);
    connect(&list, &CandidateList::rowsAppended, this, &CandidateTableModel::appended);
    connect(&list, &CandidateList::marksChanged, this, &CandidateTableModel::marksChanged);
    // A list that goes first leaves an empty model rather than a dangling one.
    connect(&list, &QObject::destroyed, this, [this] {
        // Only m_count is touched: the list is already being destroyed, and its rows can no longer
        // be read.
        beginResetModel();
        m_count = 0;
        endResetModel();
    });
}

int CandidateTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int CandidateTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CandidateList::ColumnCount;
}

QVariant CandidateTableModel::data(const QModelIndex& index, int role) const {
    // Both bounds are needed because the list can change before its signal is handled. If it has
    // shrunk to 3 rows while m_count is still 5, row 4 yields an empty value.
    if (!m_list || !index.isValid() || index.row() >= m_count ||
        index.row() >= m_list->rows().size())
        return {};
    const TCandidateRow& r = m_list->rows()[index.row()];
    if (index.column() == CandidateList::MarkColumn) {
        // A row without a mark returns no check state, so views draw no check box for it.
        if (role == Qt::CheckStateRole && r.hasMark)
            return r.marked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case CandidateList::DateColumn:
        return r.date;
    case CandidateList::LastNameColumn:
        return r.lastName;
    case CandidateList::FirstNameColumn:
        return r.firstName;
    case CandidateList::PatronymicColumn:
        return r.patronymic;
    case CandidateList::TabNumberColumn:
        return r.tabNumber;
    case CandidateList::GroupColumn:
        return r.group;
    case CandidateList::IdColumn:
        return r.id;
    case CandidateList::StatusColumn:
        return r.status;
    default:
        return {};
    }
}

bool CandidateTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags() also covers an invalid index, a row past the end and a row without a mark.
    if (!m_list || role != Qt::CheckStateRole || index.column() != CandidateList::MarkColumn ||
        !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // No dataChanged is emitted here; views hear of the new mark through marksChanged().
    m_list->setMarked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags CandidateTableModel::flags(const QModelIndex& index) const {
    if (!m_list || !index.isValid() || index.row() >= m_list->rows().size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CandidateList::MarkColumn && m_list->rows()[index.row()].hasMark)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant CandidateTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return CandidateList::headerText(section);
}

void CandidateTableModel::reset() {
    beginResetModel();
    m_count = m_list ? int(m_list->rows().size()) : 0;
    endResetModel();
}

void CandidateTableModel::appended(int first, int last) {
    // With m_count at 10, a signal for rows 10 to 14 is inserted and gives 15; one starting at 12
    // leaves a gap and causes a reset.
    if (first != m_count) { // missed a change: start over
        reset();
        return;
    }
    // Qt requires this call before the row count changes, and endInsertRows() after it.
    beginInsertRows({}, first, last);
    m_count = last + 1;
    endInsertRows();
}

void CandidateTableModel::marksChanged(int first, int last) {
    // Rows not yet announced are cut off: with m_count at 5, a change of rows 3 to 9 is reported
    // as 3 to 4. An empty model reports nothing.
    last = std::min(last, m_count - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first, CandidateList::MarkColumn),
                           index(last, CandidateList::MarkColumn), {Qt::CheckStateRole});
}
