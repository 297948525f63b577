#pragma once

#include <QList>
#include <QString>
#include <optional>

// Items "name=value"; names compare without regard to letter case, the first match wins.
class NameValueList {
public:
    struct Item {
        QString name;
        QString value;
    };

    void clear() { m_items.clear(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    int count() const { return int(m_items.size()); }
    const QList<Item>& items() const { return m_items; }

    void add(const QString& name, const QString& value) { m_items.append({name, value}); }
    // Adds "name=value" split at the first '='; a line without '=' is a name with empty value.
    void addLine(const QString& line);
    int indexOfName(const QString& name) const;
    bool hasName(const QString& name) const { return indexOfName(name) >= 0; }
    std::optional<QString> value(const QString& name) const;
    // Value of the first item named `name`; empty when there is none.
    QString valueOr(const QString& name, const QString& fallback = {}) const;
    // Sets the first item named `name`, appending one when there is none.
    void setValue(const QString& name, const QString& value);

    bool operator==(const NameValueList& other) const;

private:
    QList<Item> m_items;
};
