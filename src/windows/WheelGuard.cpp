#include "windows/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isValueControl(const QWidget* w) {
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

} // namespace

namespace {
constexpr const char* kNeverEdit = "kxWheelNeverEdits";
} // namespace

WheelGuard* WheelGuard::instance() {
    // Lives with the application; every guarded control shares it.
    static WheelGuard* guard = new WheelGuard(QCoreApplication::instance());
    return guard;
}

void WheelGuard::guard(QWidget* control) {
    // Wheel focus would hand the control focus before any filter runs.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->removeEventFilter(instance());
    control->installEventFilter(instance());
}

void WheelGuard::protect(QWidget* root) {
    if (!root)
        return;
    if (isValueControl(root))
        guard(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        if (isValueControl(w))
            guard(w);
}

void WheelGuard::neverEdit(QWidget* control) {
    control->setProperty(kNeverEdit, true);
    guard(control);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w->hasFocus() && !w->property(kNeverEdit).toBool()))
        return false;
    // Handled here but not accepted: the application hands the wheel to the parent, which
    // scrolls.
    event->ignore();
    return true;
}
