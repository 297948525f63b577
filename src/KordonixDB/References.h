#pragma once

#include "KordonixDB/Records.h"
#include "KordonixDB/WriteResult.h"

#include <QString>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Positions, work schedules and access levels by name, the links of an employee to a
// schedule and an access level, and the `variables` table. The map loaders fill the
// connection's PositionIds, WorkScheduleIds and AccessLevelIds (name = braced id).
namespace KordonixDB {

// Rows loaded, or -1 when not connected (the list stays as it was); a failed read leaves
// it empty.
int LoadPositionList(Connection& c);     // positions not removed
int LoadWorkScheduleList(Connection& c); // every schedule, removed ones too
int LoadAccessLevelMap(Connection& c);   // access levels not removed, in name order

// The access levels of LoadAccessLevelMap as records (braced ids). -1 when not connected.
int LoadAccessLevelList(Connection& c, TListAccessLevelData& levels);

// With `searchFirst` the braced id of a live position of that name; otherwise, or when
// there is none, a new position. Empty when not connected or the name is empty.
WriteResult<QString> FindOrCreatePosition(Connection& c, const QString& name,
                                          const QString& comment, bool searchFirst);
// The same for work schedules (the search includes removed ones).
WriteResult<QString> FindOrCreateWorkSchedule(Connection& c, const QString& name,
                                              const QString& comment, bool searchFirst);

// New access level (description NULL when empty): its unbraced id, or empty.
WriteResult<QString> InsertAccessLevel(Connection& c, const QString& name,
                                       const QString& description);
// The two link routines add a row only when the employee has no row for that schedule or
// access level yet (its id is then the result); the columns are those the connection
// read from the table's metadata (Connection::linkColumns), without them a row is added.
// New or existing link row: its unbraced id, or empty.
WriteResult<QString> InsertEmployeeWorkSchedule(Connection& c, const QString& employeeId,
                                                const QString& workScheduleId);
// New or existing link row: its braced id, or empty.
WriteResult<QString> InsertEmployeeAccessLevel(Connection& c, const QString& employeeId,
                                               const QString& accessLevelId);

// True and the value when the variable holds a non-empty value.
bool ReadDbVariable(Connection& c, const QString& name, QString& value);
// Sets an existing variable; true once the statement ran, also when none matched (a
// missing variable is not created). A failure is not noted: the caller reports it.
WriteResult<bool> WriteDbVariable(Connection& c, const QString& name, const QString& value);

// A position (live), work schedule or access level (live) by name, inserted in one
// statement only while none of that name exists, safe against a concurrent writer; the
// braced id of the new row or of the one found.
WriteResult<QString> InsertPositionIfAbsent(Connection& c, const QString& name);
WriteResult<QString> InsertWorkScheduleIfAbsent(Connection& c, const QString& name);
WriteResult<QString> InsertAccessLevelIfAbsent(Connection& c, const QString& name);

} // namespace KordonixDB
