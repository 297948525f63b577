#pragma once

#include <QObject>
#include <QSize>
#include <QString>

struct AppState;
class QWidget;

// Opens each window it keeps where it last closed (AppState::WindowPlacements, by the
// window's object name), fitted to the available area of the screen it opens on, or on a
// first start at its preferred size, at most 90 % of that area; notes the place again
// whenever the window hides. Saving the settings writes the notes.
class WindowPlacementKeeper : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacementKeeper(AppState& state, QObject* parent = nullptr);

    // A secondary window: placed before every show, noted at every hide.
    void keep(QWidget* window, QSize preferred);
    // Places `window` now (the main window, before its first show).
    void place(QWidget* window, QSize preferred);
    // Notes the place of `window`, if shown.
    void note(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& m_state;
};
