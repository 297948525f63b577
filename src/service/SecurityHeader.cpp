/*
 * Formats local times with their UTC offset and stamps the validity window of a security header,
 * which starts when the header is built.
 */
#include "service/SecurityHeader.h"

#include "shell/Clock.h"

using namespace Qt::Literals::StringLiterals;

QString serviceDateTime(const QDateTime& local) {
    QString text = local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    const int offset = local.offsetFromUtc();
    if (offset == 0)
        return text + u'Z';
    // The sign is written separately from the absolute value: -12600 seconds become 210 minutes
    // and then "-03:30".
    const int minutes = std::abs(offset) / 60;
    text += offset > 0 ? u'+' : u'-';
    text += u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
    return text;
}

void SecurityHeader::refresh() {
    created = Clock::now();
    // Derived from created, not from a second clock reading, so the window is exactly
    // kLifetimeSecs long.
    expires = created.addSecs(kLifetimeSecs);
}

void SecurityHeader::extend() {
    expires = Clock::now().addSecs(kLifetimeSecs);
}

std::shared_ptr<SecurityHeader> BuildSecurityHeader(const QString& login, const QString& password) {
    auto h = std::make_shared<SecurityHeader>();
    h->username = login;
    h->password = password;
    h->refresh();
    return h;
}
