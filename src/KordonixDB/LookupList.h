#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The database layer's shared name=value lists (group paths, SAP ids, positions,
// schedules, access levels, vehicles). Items keep their order; names compare without
// regard to letter case and the first item of a name wins. Lookups are hashed, so a run
// can resolve every row from memory.
namespace KordonixDB {

class LookupList {
public:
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
    int indexOfName(const QString& name) const;
    bool hasName(const QString& name) const { return indexOfName(name) >= 0; }
    std::optional<QString> value(const QString& name) const;
    // Value of the first item named `name`; empty when there is none.
    QString valueOr(const QString& name, const QString& fallback = {}) const;

    bool operator==(const LookupList& other) const { return m_items == other.m_items; }

private:
    QList<Item> m_items;
    QHash<QString, int> m_first; // case-folded name to the index of its first item
};

// The eight lists, owned by the connection they were loaded from; they live for the
// whole run and are replaced only by their loaders.
struct LookupLists {
    LookupList GroupIdsByPath; // group path = group id
    LookupList GroupPathsById; // group id = group path
    // Paths whose stored form was trimmed (a name ending in a blank), untrimmed = group id:
    // lets a later run find the group a blank-ended segment once created.
    LookupList GroupIdsByUntrimmedPath;
    LookupList SapGroupIds;     // SAP id = group id
    LookupList SapGroupParents; // group id = parent group id (empty for a root)
    LookupList PositionIds;     // position name = id
    LookupList WorkScheduleIds; // work schedule name = id
    LookupList AccessLevelIds;  // access level name = id
    LookupList VehicleIds;      // registration number = vehicle id
};

} // namespace KordonixDB
