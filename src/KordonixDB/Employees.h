#pragma once

#include "KordonixDB/Records.h"
#include "KordonixDB/WriteResult.h"

#include <QString>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Rows of EMPLOYEE. Not connected: empty id, -1 or false.
namespace KordonixDB {

// Trimmed integer text printed in decimal; empty for an invalid text, 0, or 2^32 and above.
QString NormalizeTableNumber(const QString& text);

// Braced id of the one live person with this personnel number; empty when none or several.
QString FindEmployeeByTableNumber(Connection& c, const QString& tabNumber, bool copyNames,
                                  TUserData* record = nullptr);
// Rows with this id, removed persons included; -1 when not connected or the id is empty.
int LoadEmployeeById(Connection& c, const QString& id, TUserData* record = nullptr);
// Every empty filter is left out; ordered by LastName, FirstName, SecondName.
int SelectEmployees(Connection& c, const QString& id, const QString& groupId,
                    const QString& removedMark, const QString& lockedMark, const QString& pinCode,
                    TListUserData& out);

class Statement;

// A new EMPLOYEE row as both inserts write it: the column list, the select or values list
// of its placeholders, and their values from the record (an empty text is NULL).
extern const QString kNewEmployeeColumns;
extern const QString kNewEmployeeValues;
void bindNewEmployee(Statement& st, const QString& id, const TUserData& u, bool locked,
                     bool accessLevelsInherited, bool workSchedulesInherited);

struct InsertFlags {
    bool searchByTabNumber = false; // a live employee with the number is recognised, not added
    bool requireTabNumber = false;  // nothing without a readable personnel number
    bool reassignKeys = false;      // keys held by someone else move to this employee
    bool locked = false;
    bool accessLevelsInherited = false;
    bool workSchedulesInherited = false;
    bool skipKeys = false; // keys 1 and 2 of the record are not assigned
};
WriteResult<QString> InsertEmployee(Connection& c, TUserData& record, const InsertFlags& flags);

struct UpdateFlags {
    bool names = false;
    bool comment = false;
    bool position = false;
    bool group = false;
    bool pin = false;
    bool tabNumber = false; // only with names
    bool address = false;   // only with names
};
WriteResult<bool> UpdateEmployee(Connection& c, TUserData& record, const UpdateFlags& flags);

// The columns of a live employee that differ from what the caller knows is stored, in one
// statement; nothing is sent when no column is marked. True when a row was changed.
struct EmployeeChanges {
    bool names = false;    // LastName, FirstName, SecondName
    bool comment = false;  // Comment
    bool position = false; // EmployeePositionID
    bool group = false;    // EmployeeGroupID
};
WriteResult<bool> UpdateEmployeeColumns(Connection& c, const TUserData& record,
                                        const EmployeeChanges& changes);

WriteResult<bool> AppendEmployeeComment(Connection& c, const QString& id, const QString& text);

} // namespace KordonixDB
