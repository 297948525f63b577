#include "windows/WindowPlacementKeeper.h"

#include "shell/AppState.h"
#include "shell/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kPreferred = "kxPreferredSize";
const char* const kShown = "kxShownSincePlaced"; // a hidden window's place is still its own

// The frame around the inner rectangle: as the window had it, or, before its first show,
// a title bar and thin borders (the offscreen platform draws none).
QMargins frameOf(const QWidget* w) {
    if (w->testAttribute(Qt::WA_WState_Created) && w->isVisible()) {
        const QRect f = w->frameGeometry();
        const QRect g = w->geometry();
        return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                f.bottom() - g.bottom()};
    }
    if (QGuiApplication::platformName() == u"offscreen"_s)
        return {};
    const int border = 8;
    return {border, w->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

} // namespace

WindowPlacementKeeper::WindowPlacementKeeper(AppState& state, QObject* parent)
    : QObject(parent), m_state(state) {}

void WindowPlacementKeeper::keep(QWidget* window, QSize preferred) {
    window->setProperty(kPreferred, preferred);
    window->installEventFilter(this);
}

void WindowPlacementKeeper::place(QWidget* window, QSize preferred) {
    const auto stored =
        WindowPlacement::parse(m_state.WindowPlacements.value(window->objectName()));
    QScreen* screen = nullptr;
    if (stored)
        screen = QGuiApplication::screenAt(stored->rect.center());
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const std::optional<QRect> rect = stored ? std::optional<QRect>(stored->rect) : std::nullopt;
    window->setGeometry(
        WindowPlacement::fit(rect, preferred, screen->availableGeometry(), frameOf(window)));
    if (stored && stored->maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void WindowPlacementKeeper::note(const QWidget* window) {
    // Also from the hide event, which comes once the window is hidden.
    if (!window->isVisible() && !window->property(kShown).toBool())
        return;
    WindowPlacement p;
    p.maximized = window->isMaximized();
    p.rect = p.maximized ? window->normalGeometry() : window->geometry();
    if (p.rect.isValid())
        m_state.WindowPlacements.insert(window->objectName(), p.toText());
}

bool WindowPlacementKeeper::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->isWindow() && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            place(w, w->property(kPreferred).toSize());
            w->setProperty(kShown, true);
        } else if (event->type() == QEvent::Hide) {
            note(w);
            w->setProperty(kShown, false);
        }
    }
    return QObject::eventFilter(watched, event);
}
