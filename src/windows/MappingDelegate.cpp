#include "windows/MappingDelegate.h"

#include "source/FieldCatalogue.h"

#include <QComboBox>

MappingDelegate::MappingDelegate(const FieldCatalogue& catalogue, QObject* parent)
    : QStyledItemDelegate(parent), m_catalogue(catalogue) {}

QWidget* MappingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    if (index.row() != 0)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("MappingCombo%1").arg(index.column()));
    combo->setEditable(false);
    combo->addItems(m_catalogue.entries());
    combo->setMaxVisibleItems(24);
    // A choice takes effect at once; the editor stays open (always-visible drop-down).
    connect(combo, &QComboBox::activated, this,
            [this, combo] { Q_EMIT const_cast<MappingDelegate*>(this)->commitData(combo); });
    return combo;
}

void MappingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(m_catalogue.indexOf(index.data(Qt::EditRole).toString()));
}

void MappingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}
