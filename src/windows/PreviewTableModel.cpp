#include "windows/PreviewTableModel.h"

#include "workspace/PreviewResult.h"

using namespace Qt::Literals::StringLiterals;

namespace {

enum Column { RowNumber, Number, Name, Outcome, Actions, Reason, Inexact, Messages, ColumnCount };

} // namespace

PreviewTableModel::PreviewTableModel(const PreviewResult& result, QObject* parent)
    : QAbstractTableModel(parent), m_result(result) {}

void PreviewTableModel::show(const QString& outcome) {
    beginResetModel();
    m_shown = m_result.rowsWith(outcome);
    endResetModel();
}

int PreviewTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int PreviewTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PreviewTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shown.size() ||
        m_shown[index.row()] >= m_result.rows.size())
        return {};
    const PreviewRow& r = m_result.rows[m_shown[index.row()]];
    if (role == Qt::ToolTipRole) {
        // A long text in full where the column cuts it; the row's log lines elsewhere.
        const QString text = index.column() >= Actions && index.column() < Messages
                                 ? data(index, Qt::DisplayRole).toString()
                                 : QString();
        return text.isEmpty() ? r.messages.join(u'\n') : text;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case RowNumber:
        return r.row;
    case Number:
        return r.number;
    case Name:
        return r.name;
    case Outcome:
        return r.outcome;
    case Actions:
        return r.actions.join(u"; "_s);
    case Reason:
        return r.reason;
    case Inexact:
        return r.inexact;
    case Messages:
        // One line of the table; the tool tip has them one per line.
        return r.messages.join(u" | "_s);
    default:
        return {};
    }
}

QVariant PreviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case RowNumber:
        return u"Строка"_s;
    case Number:
        return u"Таб. номер"_s;
    case Name:
        return u"ФИО"_s;
    case Outcome:
        return u"Результат"_s;
    case Actions:
        return u"Действия"_s;
    case Reason:
        return u"Причина ошибки"_s;
    case Inexact:
        return u"Неточность прогноза"_s;
    case Messages:
        return u"Сообщения"_s;
    default:
        return {};
    }
}
