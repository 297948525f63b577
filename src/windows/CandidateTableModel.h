#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class CandidateList;

// The candidate list as a table: column 0 is the mark (checkable only where the row has
// one), columns 1..8 the texts. Follows the list's signals; the row count it reports is
// the one it announced, so views never read past what they were told about.
class CandidateTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CandidateTableModel(CandidateList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void reset();
    void appended(int first, int last);
    void marksChanged(int first, int last);

    QPointer<CandidateList> m_list;
    int m_count = 0;
};
