#pragma once

#include <QStyledItemDelegate>

class FieldCatalogue;

// Row 0 of the working table is edited with a drop-down list of the catalogue (no free
// text); other rows keep the plain text editor. A drop-down takes its cell's mark
// (background and tool tip of the model's row 0).
class MappingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr qsizetype kMeasuredLength = 1000;

    MappingDelegate(const FieldCatalogue& catalogue, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    // The drop-down that has focus is drawn in the highlight colour.
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    const FieldCatalogue& m_catalogue;
};
