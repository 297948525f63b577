#pragma once

#include "KordonixDB/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Whole-table reads of the group tree and of the member counts per group, for the
// analyses that build the tree in memory instead of querying it group by group.
// Ids are braced upper case. Not connected: empty results.
namespace KordonixDB {

struct GroupRow {
    QString id;
    QString parentId; // empty for a root (ParentID NULL)
    QString name;     // as stored
    bool removed = false;
    bool hasParentIntId = false; // ParentIntID is not NULL
};

// Every group, or only the active ones, ordered by name as the per-parent queries
// ("... order by name") order siblings. One query.
QList<GroupRow> LoadGroupRows(Connection& c, bool activeOnly);

// The active children of `parentId`, or the active roots when it is empty, in name
// order. One query.
QList<GroupRow> LoadActiveChildGroups(Connection& c, const QString& parentId);

struct GroupEmployee {
    QString id; // braced
    QString lastName, firstName, secondName, tableNumber;
    QString positionName; // empty without a position
};

// The direct members of the group that are not removed, locked ones included. One query.
QList<GroupEmployee> LoadGroupEmployees(Connection& c, const QString& groupId);

// The member counts of one group in the filters CountGroupMembers applies.
struct GroupMemberCounts {
    int all = 0;          // no filter
    int live = 0;         // IsRemoved = "0"
    int liveUnlocked = 0; // IsRemoved = "0" and IsLocked = "0"
};

// Persons (EMPLOYEE by EmployeeGroupID) or vehicles (Vehicle by GroupID) per group id.
// Groups without rows are missing. One grouped query.
QHash<QString, GroupMemberCounts> CountMembersByGroup(Connection& c, bool vehicles);

// The same for the given groups only: one grouped query per kGroupIdsPerQuery ids, each
// id a parameter.
inline constexpr int kGroupIdsPerQuery = 500;
QHash<QString, GroupMemberCounts> CountMembersOfGroups(Connection& c, bool vehicles,
                                                       const QStringList& groupIds);

} // namespace KordonixDB
