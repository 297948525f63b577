/*
 * Keeps the items in a list for order and a hash from case-folded name to list position for
 * lookup; add and clear must change both together, or the stored positions point at the wrong
 * items.
 */
#include "KordonixDB/LookupList.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

void LookupList::clear() {
    m_items.clear();
    m_first.clear();
}

QStringList LookupList::lines() const {
    QStringList out;
    out.reserve(m_items.size());
    for (const Item& i : m_items)
        out.append(i.name + u"="_s + i.value);
    return out;
}

// Adding "A" = 1 and then "a" = 2 keeps both items, but looking up either spelling gives 1.
void LookupList::add(const QString& name, const QString& value) {
    const QString key = name.toCaseFolded();
    if (!m_first.contains(key))
        m_first.insert(key, int(m_items.size()));
    m_items.append({name, value});
}

int LookupList::indexOfName(const QString& name) const {
    return m_first.value(name.toCaseFolded(), -1);
}

std::optional<QString> LookupList::value(const QString& name) const {
    const int i = indexOfName(name);
    if (i < 0)
        return std::nullopt;
    return m_items.at(i).value;
}

QString LookupList::valueOr(const QString& name, const QString& fallback) const {
    return value(name).value_or(fallback);
}

} // namespace KordonixDB
