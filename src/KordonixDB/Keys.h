#pragma once

#include "KordonixDB/Records.h"
#include "KordonixDB/WriteResult.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Keys (AcsKeys) and their assignments to employees (AcsKey2EmployeeAssignment).
namespace KordonixDB {

// "-n": n + 2^32; otherwise the low 48 bits; empty for an invalid text or 0.
QString NormalizeKeyNumber(const QString& text);

// A row of AcsKeys as the import compares it; a text column read as NULL is a null
// optional, so that '' and NULL stay apart.
struct StoredKeyRow {
    QString number;
    std::optional<QString> comment, start, end;
    QString name;                 // "Ключ " + slot as the key writes give it
    bool otherColumnsNull = true; // the ten columns the key writes leave NULL
};
// The row a key write gives the key of slot `index` ("1" to "3").
StoredKeyRow KeyRowOf(const QString& number, const TKeyData& key, const QString& index);
bool SameKeyRow(const StoredKeyRow& a, const StoredKeyRow& b);

// A row of AcsKey2EmployeeAssignment; the employee id braced upper case, the row's own id
// as read (AssignedEarlier compares it without braces and letter case).
struct KeyAssignmentRow {
    QString id, employeeId, keyNumber;
    qint64 modified = 0; // AssignmentModificationDateTime as AssignmentTime gives it
    int type = 0;        // AssignmentModificationType: 0 in force
    int slot = 0;        // IndexNumberOfAssignedKey
    bool inForce() const { return type == 0; }
};
// The order in which "the first" assignment of a slot is taken: by modification time,
// then by id (as text), in every dialect.
bool AssignedEarlier(const KeyAssignmentRow& a, const KeyAssignmentRow& b);
// AssignmentModificationDateTime as a number that orders as the database orders the column:
// milliseconds of the stamp's own calendar and clock (no time zone applied), from the text
// "yyyy-MM-dd hh:mm:ss[.zzz]" (a "T" between too) or a date-time a driver gives; NULL and
// an unreadable text order first.
qint64 AssignmentTime(const QString& text);
qint64 AssignmentTime(const QDateTime& time);

// What a key write did: `written` with the key row and the assignment it wrote, after
// deleting every earlier assignment row of the key when `assignmentsDeleted`; or, not
// written, the holder in force that kept the key (`heldBy`, braced; the lowest id of several).
struct KeyWritten {
    bool written = false;
    bool assignmentsDeleted = false;
    StoredKeyRow key;
    KeyAssignmentRow assignment;
    QString heldBy;
};

// Writes the key row afresh and assigns it to the employee. A key held in force by
// anyone is left alone unless `reassign`; with it every assignment row of the key goes
// first. The writes run in one transaction: a failure leaves the key and its assignments
// as they were. None when there is nothing to write (no key, no employee, not connected)
// or on a database error.
WriteResult<std::optional<KeyWritten>> AssignKeyDirect(Connection& c, const QString& employeeId,
                                                       const TKeyData& key, bool reassign);

// Sets StartDate and/or EndDate of the key from the dates that normalise; never clears.
// True once the statement ran.
WriteResult<bool> UpdateKeyPeriod(Connection& c, const QString& keyNumber, const QString& start,
                                  const QString& end, const QString& dateFormat);

// Key number of the live employee's first assignment in force at `index` ("1", "2") in the
// order of AssignedEarlier; empty if none.
QString GetEmployeeKey(Connection& c, const QString& employeeId, const QString& index);

// Whether the key was ever assigned to the employee (in force or withdrawn).
bool KeyEverAssigned(Connection& c, const QString& employeeId, const QString& keyNumber);

// Braced id of the one holder in force of the key; empty when none or several.
QString FindEmployeeByKey(Connection& c, const QString& keyNumber);

} // namespace KordonixDB
