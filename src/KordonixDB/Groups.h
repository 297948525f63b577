#pragma once

#include "KordonixDB/WriteResult.h"

#include <QString>
#include <QStringList>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Groups (EmployeeGroup) and the path maps of the connection's lookup lists:
// GroupIdsByPath (path = id) and GroupPathsById (id = path), where a path is the group
// names from a root down joined by "&", and the SAP maps SapGroupIds / SapGroupParents.
// Group ids handed out are braced.
namespace KordonixDB {

// Fills both path maps afresh from the live groups: each root followed by its whole
// sub-tree, depth first, siblings in the order the database returns them. Groups below a
// removed group are left out. One query.
void LoadGroupPathMap(Connection& c);

// Adds the live sub-tree below `parentId` to both path maps, paths starting with
// `parentPath`. One query.
void CollectGroupPaths(Connection& c, const QString& parentId, const QString& parentPath);

// The segments EnsureGroupPath walks: split at the separator and at line breaks outside
// quotes (quotes stay), leading blanks dropped, trailing blanks kept, empty ones skipped.
QStringList SplitGroupPath(const QString& path, QChar separator);

// Id of the last segment's group, creating every level that the path map does not hold
// and recording it in both maps. An empty separator means "&"; only its first character
// counts. Empty when not connected or for an empty path. A level that could not be made
// leaves the next one a root; a lock wait ends the walk. The first failure is the result's.
WriteResult<QString> EnsureGroupPath(Connection& c, const QString& path,
                                     const QString& separator = {});

// A new group (a root when `parentId` is empty); `inherit` sets the access-level
// inheritance of a group with a parent. The new braced id, or empty.
// A group (live) of this name under the parent (none: a root), inserted in one statement
// only while there is none, safe against a concurrent writer, inheriting under a parent;
// the braced id of the new group or of the one found. Errors are noted and give empty.
WriteResult<QString> InsertEmployeeGroupIfAbsent(Connection& c, const QString& name,
                                                 const QString& parentId);
WriteResult<QString> InsertEmployeeGroup(Connection& c, const QString& name, const QString& comment,
                                         const QString& parentId, bool inherit);

// Sets ParentID (NULL for an empty parent). True once the statement ran.
WriteResult<bool> SetGroupParent(Connection& c, const QString& groupId, const QString& parentId);

struct GroupInheritanceReset {
    bool deleteAccessLevels = false;
    bool deleteWorkSchedules = false;
    bool deleteWorkZones = false;
    bool inheritAccessLevels = false;
    bool inheritWorkSchedules = false;
    bool inheritWorkZones = false;
};
// Deletes the group's own rows and sets the inherited flags, each as asked, in that
// order. True once the statements ran; a failure leaves the earlier ones in force.
WriteResult<bool> ResetGroupInheritance(Connection& c, const QString& groupId,
                                        const GroupInheritanceReset& reset);

// Sets IsRemoved to `mark` ("1" or "0"). True when a row changed.
WriteResult<bool> SetGroupRemoved(Connection& c, const QString& groupId, const QString& mark);

// Persons (and, with `countVehicles`, vehicles) matching every filter given: an empty
// group id, removed mark or locked mark is no filter. -1 when not connected.
int CountGroupMembers(Connection& c, const QString& groupId, const QString& removedMark,
                      const QString& lockedMark, bool countVehicles);

// Groups under `parentId` (the roots when empty), of the removed mark when given.
// -1 when not connected.
int CountChildGroups(Connection& c, const QString& parentId, const QString& removedMark = {});

// Fills SapGroupIds and SapGroupParents afresh from the live groups with a SAP id.
// False when not connected.
bool LoadSapGroupMap(Connection& c);

} // namespace KordonixDB
