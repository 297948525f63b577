#pragma once

#include "commands/JournalCommands.h"

#include <QAbstractTableModel>

// A table of texts (JournalCommands::TextTable) for a view; a cell's tool tip is its text.
class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(JournalCommands::TextTable table);
    const JournalCommands::TextTable& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    JournalCommands::TextTable m_table;
};
