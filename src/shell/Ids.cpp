/*
 * Brings ids to one spelling before comparing them: " {ab-1} " and "AB-1" are the same id.
 */
#include "shell/Ids.h"

namespace Ids {

QString normalised(const QString& id) {
    QString t = id.trimmed();
    if (t.startsWith(u'{') && t.endsWith(u'}'))
        t = t.mid(1, t.size() - 2).trimmed();
    return t.toUpper();
}

bool same(const QString& a, const QString& b) {
    return normalised(a) == normalised(b);
}

} // namespace Ids
