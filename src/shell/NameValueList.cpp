#include "shell/NameValueList.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

void NameValueList::clear() {
    m_items.clear();
    m_first.clear();
    m_found.clear();
}

QStringList NameValueList::lines() const {
    QStringList out;
    out.reserve(m_items.size());
    for (const Item& i : m_items)
        out.append(i.name + u"="_s + i.value);
    return out;
}

QString NameValueList::keyOf(const QString& name) const {
    return m_rule ? m_rule(name) : name.toCaseFolded();
}

void NameValueList::setKeyRule(KeyRule rule) {
    m_rule = std::move(rule);
    m_first.clear();
    m_found.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString key = keyOf(m_items[i].name);
        if (!m_first.contains(key))
            m_first.insert(key, int(i));
    }
}

void NameValueList::add(const QString& name, const QString& value) {
    const QString key = keyOf(name);
    if (!m_first.contains(key))
        m_first.insert(key, int(m_items.size()));
    m_items.append({name, value});
}

void NameValueList::addLine(const QString& line) {
    const auto eq = line.indexOf(u'=');
    if (eq < 0)
        add(line, QString());
    else
        add(line.left(eq), line.mid(eq + 1));
}

int NameValueList::indexOfName(const QString& name) const {
    if (const auto it = m_found.constFind(name); it != m_found.cend())
        return *it;
    const int i = m_first.value(keyOf(name), -1);
    // Bounded: spellings of one name in other letter cases are each a name of their own.
    if (i >= 0 && m_found.size() < 2 * m_items.size() + 16)
        m_found.insert(name, i);
    return i;
}

std::optional<QString> NameValueList::value(const QString& name) const {
    const int i = indexOfName(name);
    if (i < 0)
        return std::nullopt;
    return m_items.at(i).value;
}

QString NameValueList::valueOr(const QString& name, const QString& fallback) const {
    return value(name).value_or(fallback);
}

void NameValueList::setValue(const QString& name, const QString& value) {
    const int i = indexOfName(name);
    if (i < 0)
        add(name, value);
    else
        m_items[i].value = value;
}
