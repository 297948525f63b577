#pragma once

#include "KordonixDB/Connection.h"
#include "KordonixDB/Records.h"

#include <QString>

// Reads here throw DatabaseError; writes return their nothing value through guarded.
// Keys (AcsKeys) and their assignments to employees (AcsKey2EmployeeAssignment).
namespace KordonixDB {

// "-n": n + 2^32; otherwise the low 48 bits; empty for an invalid text or 0.
QString NormalizeKeyNumber(const QString& text);

// Writes the key row afresh and assigns it to the employee. A key held in force by
// anyone is left alone unless `reassign`. The writes run in one transaction: a failure
// leaves the key and its assignments as they were.
void AssignKeyDirect(Connection& c, const QString& employeeId, const TKeyData& key, bool reassign);

// Sets StartDate and/or EndDate of the key from the dates that normalise; never clears.
void UpdateKeyPeriod(Connection& c, const QString& keyNumber, const QString& start,
                     const QString& end, const QString& dateFormat);

// Key number of the live employee's assignment in force at `index` ("1", "2"); empty if none.
QString GetEmployeeKey(Connection& c, const QString& employeeId, const QString& index);

// Braced id of the one holder in force of the key; empty when none or several.
QString FindEmployeeByKey(Connection& c, const QString& keyNumber);

} // namespace KordonixDB
