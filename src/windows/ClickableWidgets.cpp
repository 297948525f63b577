/*
 * Two display widgets that turn a double-click into a signal after the base class has handled the
 * event. The clock also rewrites its own text from a one-second timer that it owns as a child
 * object.
 */
#include "windows/ClickableWidgets.h"

#include "shell/LocalFormats.h"

#include <QDateTime>
#include <QTimer>

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void LogMemo::mouseDoubleClickEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    Q_EMIT doubleClicked();
}

ClockLabel::ClockLabel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumWidth(150);
    setAlignment(Qt::AlignCenter);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ClockLabel::tick);
    timer->start(1000);
    // The first timeout comes a second later; this call keeps the label from starting out blank.
    tick();
}

void ClockLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    Q_EMIT doubleClicked();
}

void ClockLabel::tick() {
    setText(LocalFormats::dateTime(QDateTime::currentDateTime()));
}
