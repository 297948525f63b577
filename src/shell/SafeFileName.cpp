/*
 * Replaces forbidden characters one for one, then puts "_" before a result that is empty, a dot
 * link or a device name; the device test sees the already replaced text.
 */
#include "shell/SafeFileName.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isReservedDeviceName(const QString& name) {
    // Windows opens the device whatever the extension and however many blanks or dots
    // follow the base name.
    QString base = name.section(u'.', 0, 0);
    // For "com1 .txt" the base is "com1 ", which ends up as "COM1" and counts as reserved.
    while (base.endsWith(u' '))
        base.chop(1);
    base = base.toUpper();
    static const QStringList devices = {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
    if (devices.contains(base))
        return true;
    // Only the digits 1 to 9 count, so "COM0" and "COM10" pass unchanged.
    return base.size() == 4 && (base.startsWith(u"COM"_s) || base.startsWith(u"LPT"_s)) &&
           base.at(3) >= u'1' && base.at(3) <= u'9';
}

} // namespace

QString safeFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || QStringView(u"<>:\"/\\|?*").contains(c))
            c = u'_';
    }
    if (out.isEmpty() || out == u"."_s || out == u".."_s || isReservedDeviceName(out))
        out.prepend(u'_');
    return out;
}
