#include "shell/NameValueList.h"

void NameValueList::addLine(const QString& line) {
    const auto eq = line.indexOf(u'=');
    if (eq < 0)
        add(line, QString());
    else
        add(line.left(eq), line.mid(eq + 1));
}

int NameValueList::indexOfName(const QString& name) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QString> NameValueList::value(const QString& name) const {
    const int i = indexOfName(name);
    if (i < 0)
        return std::nullopt;
    return m_items[i].value;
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

bool NameValueList::operator==(const NameValueList& o) const {
    if (m_items.size() != o.m_items.size())
        return false;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].name != o.m_items[i].name || m_items[i].value != o.m_items[i].value)
            return false;
    return true;
}
