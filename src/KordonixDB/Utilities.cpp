/*
 * Compares values that may be absent, takes names out of paths, strips spaces, decodes Base64 and
 * hands memory back, in functions that keep no state between calls.
 */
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

} // namespace

// "{AB-1}" and "ab-1" count as equal.
bool TextDiffers(const QString& a, const QString& b) {
    return QString::localeAwareCompare(withoutBraces(a).toCaseFolded(),
                                       withoutBraces(b).toCaseFolded()) != 0;
}

bool XSDateTimeDiffers(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    const QDateTime smallest(QDate(100, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime x = a ? a->toUTC() : smallest;
    const QDateTime y = b ? b->toUTC() : smallest;
    // An invalid date differs from everything, even from another invalid date.
    if (!x.isValid() || !y.isValid())
        return true;
    return x != y;
}

bool XSStringDiffers(const std::optional<QString>& a, const std::optional<QString>& b) {
    // A null QString equals an empty one, so absent, null and empty are all the same here.
    return a.value_or(QString()) != b.value_or(QString());
}

QByteArray Base64ToBytes(const QByteArray& text) {
    // Without AbortOnBase64DecodingErrors Qt skips every byte outside the alphabet, "="
    // included wherever it stands, which is the rule.
    return QByteArray::fromBase64(text);
}

QString FileNameFromPath(const QString& path, bool withExtension, QChar separator) {
    if (path.isEmpty())
        return {};
    // Without a separator lastIndexOf() gives -1, so mid(0) keeps the whole text.
    const QString name = path.mid(path.lastIndexOf(separator) + 1);
    if (name.isEmpty())
        return {};
    if (withExtension)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.tar.gz" becomes "a.tar", while ".profile" stays whole because its point is at position 0.
    return dot <= 0 ? name : name.left(dot);
}

QString RemoveSpaces(const QString& text) {
    QString s = text;
    s.remove(u' ');
    return s;
}

bool TrimWorkingSet() {
#ifdef Q_OS_WIN
    // Passing -1 for both sizes asks Windows to remove as many pages as possible from the working
    // set.
    SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    return true;
}

} // namespace KordonixDB
