#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPixmap>

class Workspace;

// The working table as a Qt model: row 0 is the mapping row, rows 1..HeaderRows are drawn
// in the header colour, cells hold text and optionally a picture. No copy of the cells.
class WorkingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxHeaderRows = 4;
    // A longer cell is shown as its first this many characters and "…".
    static constexpr int kDisplayedCellLength = 1000;

    explicit WorkingTableModel(Workspace& ws, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table was replaced: views start over.
    void reload();
    // Cells of rows first..last changed in place.
    void rowsChanged(int first, int last);
    // HeaderRows changed: rows 1..4 take their colour again.
    void headerRowsChanged();

    static QColor headerColor();
    // Mapping cells marked by a load: an entry suggested from the header, a column that no
    // stored header matched while fields were not found (tool tip: which).
    static QColor suggestedColor();
    static QColor unmatchedColor();

private:
    Workspace& m_ws;
    mutable QHash<quint64, QPixmap> m_pixmaps;
};
