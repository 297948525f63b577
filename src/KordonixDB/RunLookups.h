#pragma once

#include "KordonixDB/Connection.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// Reads here throw DatabaseError; writes return a WriteResult and never throw; a failure
// is noted under the name of the routine the import's log names for that write.
// Whole-table reads that an import run makes once when it starts, so that its rows find
// employees, keys and links in memory instead of one query per row (the ACS database has
// no index to rely on beyond its primary keys), and the writes that keep a row single when
// another writer works at the same time.
namespace KordonixDB {

// A text column as stored: NULL is a null optional, so that it stays apart from ''.
using StoredText = std::optional<QString>;

// A live employee as the import compares it; ids braced upper case.
struct EmployeeEntry {
    QString id;
    StoredText firstName, middleName, lastName, comment;
    QString positionId, groupId;
    QString registrationAddress;
};

// Live employees that have a personnel number, by the stored number.
// Without `compared` only the ids are read: a run that synchronises nothing compares no
// other column.
QHash<QString, QList<EmployeeEntry>> LoadLiveEmployeesByTableNumber(Connection& c,
                                                                    bool compared = true);
// The live employees holding the normalised number `number`: for a number that another
// writer took during the run.
QList<EmployeeEntry> LoadLiveEmployeesWithTableNumber(Connection& c, const QString& number);

// Every row of AcsKey2EmployeeAssignment, in force or not. Of a row not in force only its
// key number is read; the id and time of a row in force only where its holder has several
// rows in one slot (AssignedEarlier needs them there alone).
QList<KeyAssignmentRow> LoadKeyAssignments(Connection& c);
// Every row of AcsKeys as the key writes compare it: `name` and `otherColumnsNull` only say
// whether it is a row a key write gives (`otherColumnsNull` false, `name` empty otherwise).
QList<StoredKeyRow> LoadStoredKeys(Connection& c);

// The pairs "employee id|target id" (braced upper case) of a link table read by position
// ("EmployeeWorkSchedule", "EmployeeAcsAccessLevel"); false when its columns are unknown.
bool LoadLinkPairs(Connection& c, const QString& table, QSet<QString>& pairs);
QString LinkPair(const QString& employeeId, const QString& targetId);

// Inserts the employee of `u` (its TabNumber normalised and not empty) in one statement
// that inserts only while no live employee holds the number, safe against a concurrent
// writer; u.Sid is the new id when it inserted. False when the number was held; a
// failure on a database error (noted as InsertEmployee) or when not connected (not noted).
WriteResult<bool> InsertEmployeeIfNumberAbsent(Connection& c, TUserData& u, bool locked,
                                               bool accessLevelsInherited,
                                               bool workSchedulesInherited);

// A link row in one statement that inserts only when the employee has no such link yet;
// `checked` false for an employee this run just created, which has no links to look for.
// True when a row was inserted; a failure on a database error (noted as
// InsertEmployeeWorkSchedule or InsertEmployeeAccessLevel).
WriteResult<bool> InsertWorkScheduleLink(Connection& c, const QString& employeeId,
                                         const QString& workScheduleId, bool checked);
WriteResult<bool> InsertAccessLevelLink(Connection& c, const QString& employeeId,
                                        const QString& accessLevelId, bool checked);

// Key `key` (normalised number) of slot `key.KeyInd` stored and assigned to the employee:
// two statements, each committing on its own. The key row is inserted by one statement that
// inserts only while no key has the number, safe against a concurrent writer; false,
// with nothing assigned, when the number was stored already; a failure on a database error
// (noted as AssignKeyDirect). `written` gets the rows written when true.
WriteResult<bool> InsertKeyAndAssignment(Connection& c, const QString& employeeId,
                                         const TKeyData& key, KeyWritten* written = nullptr);

// Photo rows (EmployeePhoto, without the images) by "employee id|photo number" (braced
// upper-case id): the ids of the slot's rows.
QHash<QString, QStringList> LoadPhotoSlots(Connection& c);
QString PhotoSlot(const QString& employeeId, int photoNumber);

// Every employee, removed ones included: the braced ids of the live ones and the PIN codes
// held, as stored.
void LoadEmployeePins(Connection& c, QSet<QString>& liveIds, QSet<QString>& pins);

} // namespace KordonixDB
