#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from editing a selector, spin field or date picker that does not
// have focus: the wheel then scrolls the control's container instead. Such controls take
// focus by click or Tab only, so a wheel turned over them while scrolling changes nothing.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Guards `root` itself when it is such a control, and every such control below it.
    static void protect(QWidget* root);
    // Guards `control` so that the wheel never edits it, focused or not (the mapping row's
    // drop-downs: the one used last keeps the focus while the grid is scrolled).
    static void neverEdit(QWidget* control);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static WheelGuard* instance();
    static void guard(QWidget* control);
};
