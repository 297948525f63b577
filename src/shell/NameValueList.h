#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Items "name=value" in order; names compare without regard to letter case, or by the key
// rule set, and the first item of a name wins. Lookups are hashed, so a run can resolve every
// row from memory.
class NameValueList {
public:
    // The form under which names are the same: two names match when their keys are equal.
    using KeyRule = std::function<QString(const QString& name)>;
    struct Item {
        QString name;
        QString value;
        bool operator==(const Item&) const = default;
    };

    void clear();
    bool isEmpty() const { return m_items.isEmpty(); }
    int count() const { return int(m_items.size()); }
    const QList<Item>& items() const { return m_items; }
    // "name=value" per item, in order.
    QStringList lines() const;

    void add(const QString& name, const QString& value);
    // Adds "name=value" split at the first '='; a line without '=' is a name with empty value.
    void addLine(const QString& line);
    int indexOfName(const QString& name) const;
    bool hasName(const QString& name) const { return indexOfName(name) >= 0; }
    std::optional<QString> value(const QString& name) const;
    // Value of the first item named `name`; empty when there is none.
    QString valueOr(const QString& name, const QString& fallback = {}) const;
    // Sets the first item named `name`, appending one when there is none.
    void setValue(const QString& name, const QString& value);

    // Replaces the rule (empty: case folding, the default) and indexes the items anew; the
    // rule stays through clear().
    void setKeyRule(KeyRule rule);

    bool operator==(const NameValueList& other) const { return m_items == other.m_items; }

private:
    QString keyOf(const QString& name) const;

    QList<Item> m_items;
    QHash<QString, int> m_first; // key of a name to the index of its first item
    KeyRule m_rule;
    // Names found, as given, to their index: a run looks the same few names up for every
    // row, and keying a name (case folding) costs more than hashing it. Items are only
    // appended and the first of a key stays first, so a found name stays found until
    // clear() or a new rule; names not found are not kept.
    mutable QHash<QString, int> m_found;
};
