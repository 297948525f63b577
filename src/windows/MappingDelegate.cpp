/*
 * Edits row 0 through a drop-down of catalogue entries and passes other rows to the base delegate.
 * A choice emits commitData, which leads the view to call setModelData(); setEditorData() brings
 * the cell's value, mark and tool tip back into the drop-down. The mark is kept as a property of
 * the drop-down, so eventFilter() can cover it with the focus colour and applyMark() can restore
 * it without the model.
 */
#include "windows/MappingDelegate.h"

#include "source/FieldCatalogue.h"
#include "windows/WheelGuard.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFocusEvent>
#include <QPalette>

namespace {

const char* const kMarkProperty = "mappingMark";

// The drop-down's own colours: the view's, or its cell's mark over them.
void applyMark(QComboBox* combo) {
    // Starts from the parent's palette and not the drop-down's own, so an earlier mark or the
    // focus colour does not linger when the new mark is invalid.
    QPalette p = combo->parentWidget() ? combo->parentWidget()->palette() : QPalette();
    if (const QColor mark = combo->property(kMarkProperty).value<QColor>(); mark.isValid()) {
        p.setColor(QPalette::Button, mark);
        p.setColor(QPalette::Base, mark);
    }
    combo->setPalette(p);
}

} // namespace

MappingDelegate::MappingDelegate(const FieldCatalogue& catalogue, QObject* parent)
    : QStyledItemDelegate(parent), m_catalogue(catalogue) {}

QSize MappingDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // A size the model supplies wins and spares the text measurement below.
    const QVariant hint = index.data(Qt::SizeHintRole);
    if (hint.isValid())
        return hint.value<QSize>();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Bounds the cost of measuring: a cell of 50000 characters is measured by its first 1000, so
    // its hint may be smaller than the full text needs.
    if (opt.text.size() > kMeasuredLength)
        opt.text.truncate(kMeasuredLength);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
}

QWidget* MappingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    if (index.row() != 0)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("MappingCombo%1").arg(index.column()));
    combo->setEditable(false);
    combo->addItems(m_catalogue.entries());
    combo->setMaxVisibleItems(24);
    WheelGuard::neverEdit(combo);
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
    // Loading the cell's value must not look like a change of selection to whoever listens to the
    // drop-down.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(m_catalogue.indexOf(index.data(Qt::EditRole).toString()));
    const QVariant mark = index.data(Qt::BackgroundRole);
    // A cell without a background stores an invalid colour, which applyMark() takes as no mark.
    combo->setProperty(kMarkProperty, mark.isValid() ? mark.value<QBrush>().color() : QColor());
    combo->setToolTip(index.data(Qt::ToolTipRole).toString());
    // A focused drop-down keeps its highlight; the new mark waits in the property until
    // eventFilter() applies it on focus out.
    if (!combo->hasFocus())
        applyMark(combo);
}

void MappingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // With nothing selected the index is -1, and the cell keeps its text instead of being
    // overwritten with an empty one.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}

bool MappingDelegate::eventFilter(QObject* editor, QEvent* event) {
    if (auto* combo = qobject_cast<QComboBox*>(editor);
        combo && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QPalette p = combo->palette();
        if (event->type() == QEvent::FocusIn) {
            const QColor h = p.color(QPalette::Highlight);
            // lighter(170) raises the colour's brightness by 70 percent, giving a paler shade of
            // the highlight.
            p.setColor(QPalette::Button, h.lighter(170));
            p.setColor(QPalette::Base, h.lighter(170));
        } else if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) {
            return QStyledItemDelegate::eventFilter(editor, event); // its list is open
        } else {
            // Rebuilds the palette from the parent and the stored mark; the copy in p still holds
            // the focus colour and is dropped.
            applyMark(combo);
            return QStyledItemDelegate::eventFilter(editor, event);
        }
        combo->setPalette(p);
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}
