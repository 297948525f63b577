#include "shell/Clock.h"

#include <limits>

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

namespace Clock {

QDateTime now() {
    return source() ? source()() : QDateTime::currentDateTime();
}
QString stampText() {
    static const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    if (source())
        return source()().toString(kFormat);
    // The text follows from the instant alone, so one per second is exact.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QString text;
    const qint64 s = QDateTime::currentSecsSinceEpoch();
    if (s != second) {
        text = QDateTime::fromSecsSinceEpoch(s).toString(kFormat);
        second = s;
    }
    return text;
}

QDate today() {
    if (source())
        return source()().date();
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QDate date;
    const qint64 s = QDateTime::currentSecsSinceEpoch();
    if (s != second) {
        date = QDateTime::fromSecsSinceEpoch(s).date();
        second = s;
    }
    return date;
}

void setSource(std::function<QDateTime()> s) {
    source() = std::move(s);
}

} // namespace Clock
