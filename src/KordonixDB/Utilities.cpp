#include "KordonixDB/Utilities.h"

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

QString withoutBraces(QString s) {
    if (s.startsWith(u'{'))
        s.remove(0, 1);
    if (s.endsWith(u'}'))
        s.chop(1);
    return s;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool TextDiffers(const QString& a, const QString& b) {
    return QString::localeAwareCompare(withoutBraces(a).toCaseFolded(),
                                       withoutBraces(b).toCaseFolded()) != 0;
}

bool XSDateTimeDiffers(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    const QDateTime smallest(QDate(100, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime x = a ? a->toUTC() : smallest;
    const QDateTime y = b ? b->toUTC() : smallest;
    if (!x.isValid() || !y.isValid())
        return true;
    return x != y;
}

bool XSStringDiffers(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.value_or(QString()) != b.value_or(QString());
}

QByteArray Base64ToBytes(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = base64Value(c);
        if (v < 0)
            continue;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((acc >> bits) & 0xFF));
        }
    }
    return out;
}

QString FileNameFromPath(const QString& path, bool withExtension) {
    if (path.isEmpty())
        return {};
    const QString name = path.mid(path.lastIndexOf(u'\\') + 1);
    if (name.isEmpty())
        return {};
    if (withExtension)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

QString RemoveSpaces(const QString& text) {
    QString s = text;
    s.remove(u' ');
    return s;
}

bool TrimWorkingSet() {
#ifdef Q_OS_WIN
    SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    return true;
}

} // namespace KordonixDB
