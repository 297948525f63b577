#pragma once

#include <QAbstractTableModel>
#include <QList>

struct PreviewResult;

// The rows of a preview as a table (row, personnel number, full name, outcome, actions,
// reason, inexactness, the lines the run would log); a text cell's tool tip is its text,
// the others' the row's lines, one per line. Shows the rows with one outcome, or all.
class PreviewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PreviewTableModel(const PreviewResult& result, QObject* parent = nullptr);

    // Re-reads the result; an empty outcome shows every row.
    void show(const QString& outcome);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const PreviewResult& m_result;
    QList<int> m_shown; // positions in m_result.rows
};
