#include "shell/WindowPlacement.h"

#include <QStringList>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString WindowPlacement::toText() const {
    QString text =
        u"%1,%2,%3,%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    if (maximized)
        text += u",max"_s;
    return text;
}

std::optional<WindowPlacement> WindowPlacement::parse(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4 && parts.size() != 5)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    WindowPlacement p;
    p.rect = QRect(v[0], v[1], v[2], v[3]);
    if (parts.size() == 5) {
        if (parts[4].trimmed().compare(u"max"_s, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        p.maximized = true;
    }
    if (p.rect.width() <= 0 || p.rect.height() <= 0)
        return std::nullopt;
    return p;
}

QRect WindowPlacement::fit(const std::optional<QRect>& stored, QSize preferred,
                           const QRect& available, const QMargins& frame) {
    const QRect inner = available.marginsRemoved(frame);
    QSize size;
    if (stored) {
        size = stored->size();
    } else {
        size = preferred.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
    }
    size = size.boundedTo(inner.size()).expandedTo(QSize(1, 1));
    QPoint topLeft = stored
                         ? stored->topLeft()
                         : available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                                        (available.height() - size.height()) / 2);
    // Inside the available area, frame included; the top-left corner wins where both
    // cannot hold (a frame wider than the area).
    topLeft.setX(std::max(inner.left(), std::min(topLeft.x(), inner.right() + 1 - size.width())));
    topLeft.setY(std::max(inner.top(), std::min(topLeft.y(), inner.bottom() + 1 - size.height())));
    return QRect(topLeft, size);
}
