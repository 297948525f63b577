/*
 * Looks up the selected entry with bounds checks and selects entries by exact value or by id; a
 * search without a match leaves the selection as it was.
 */
#include "shell/Selector.h"

#include "shell/Ids.h"

using namespace Qt::Literals::StringLiterals;

QString Selector::value() const {
    return current >= 0 && current < entries.size() ? entries[current].value : QString();
}

QString Selector::text() const {
    return current >= 0 && current < entries.size() ? entries[current].text : QString();
}

bool Selector::hasSelection() const {
    // An empty value sorts below "0" and counts as no selection, while an entry with the value "0"
    // does count. A value such as "-1" does not, because '-' sorts before '0'.
    return QString::compare(value(), u"0"_s) >= 0;
}

bool Selector::selectValue(const QString& v) {
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].value == v) {
            current = i;
            return true;
        }
    return false;
}

bool Selector::selectId(const QString& id) {
    // An id that normalises to nothing is turned away before any entry is compared.
    if (Ids::normalised(id).isEmpty())
        return false;
    for (int i = 0; i < entries.size(); ++i)
        if (Ids::same(entries[i].value, id)) {
            current = i;
            return true;
        }
    return false;
}
