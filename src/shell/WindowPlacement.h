#pragma once

#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

// Where a window was when it last closed, as the settings file keeps it (section "Windows",
// one key per window: "left,top,width,height", and ",max" when it was maximized). The
// rectangle is the window's inner one, without its frame.
struct WindowPlacement {
    QRect rect;
    bool maximized = false;

    QString toText() const;
    // Nothing for a text that is not four integers with a positive size (and ",max").
    static std::optional<WindowPlacement> parse(const QString& text);

    // The inner rectangle a window opens at: the stored one, or on a first start
    // `preferred` but at most 90 % of the available area, centred in it. Either way at most
    // the available size with the frame around it, moved inside the available area.
    static QRect fit(const std::optional<QRect>& stored, QSize preferred, const QRect& available,
                     const QMargins& frame);
};
