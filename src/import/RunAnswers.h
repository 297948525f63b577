#pragma once

#include "KordonixDB/Keys.h"
#include "KordonixDB/RunLookups.h"

#include <QList>
#include <QString>
#include <optional>

// What the rows of an import ask of the database about employees, keys and links, each
// answer the one the per-row query would give at that moment. A run answers from its
// lookups (EmployeeLookups), read once and told of every write that changes what they
// mirror; a test may answer with the queries themselves, which ignore the notes.
class RunAnswers {
public:
    enum class Link { WorkSchedule, AccessLevel };

    virtual ~RunAnswers() = default;

    // The live employees whose stored personnel number is `number` (normalised).
    virtual QList<KordonixDB::EmployeeEntry> employeesWithNumber(const QString& number) const = 0;
    // Every assignment row of the key, in force or not, any holder.
    virtual QList<KordonixDB::KeyAssignmentRow> assignmentsOfKey(const QString& number) const = 0;
    virtual std::optional<KordonixDB::StoredKeyRow> storedKey(const QString& number) const = 0;
    // The key of the live employee's first assignment in force in `slot`
    // (KordonixDB::AssignedEarlier), or empty.
    virtual QString keyOf(const QString& employeeId, int slot) const = 0;
    // Whether the employee has the link; none when the link table cannot be read.
    virtual std::optional<bool> hasLink(Link kind, const QString& employeeId,
                                        const QString& targetId) const = 0;

    // What the run wrote or read since.
    virtual void employeesRead(const QString& number,
                               const QList<KordonixDB::EmployeeEntry>& live) = 0;
    virtual void employeeCreated(const QString& number, const KordonixDB::EmployeeEntry& e) = 0;
    virtual void employeeUpdated(const QString& number, const KordonixDB::EmployeeEntry& e) = 0;
    virtual void keyWritten(const KordonixDB::KeyWritten& w) = 0;
    // Normalised dates; an empty one was left as it was.
    virtual void keyPeriodSet(const QString& number, const QString& start, const QString& end) = 0;
    virtual void linkAdded(Link kind, const QString& employeeId, const QString& targetId) = 0;
};
