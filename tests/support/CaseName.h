#pragma once

#include <QString>
#include <string>

// A parameterised case's name in the test list, made from any text: ASCII letters and
// digits are kept, every other run of characters becomes one '_' (at the ends too, so
// "05.06" and "05.06." stay apart).
inline std::string caseName(const QString& text) {
    std::string name;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            name += char(u);
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    return name;
}
