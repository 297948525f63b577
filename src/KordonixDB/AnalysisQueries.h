#pragma once

#include "KordonixDB/Connection.h"

#include <QList>
#include <QString>
#include <optional>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// The employee reads of the database analyses that fill the candidate list. Each returns
// an empty list when the connection is not open. Ids arrive braced, upper case.
namespace KordonixDB {

struct TAnalysisEmployee {
    QString id; // EMPLOYEE._id
    QString firstName, secondName, lastName;
    QString tabNumber; // as stored
    QString groupName; // empty without a group
    // LoadEmployeesWithLastPassage: the newest passage's DateTime as text, empty when the
    // employee never passed or no passage has a time. LoadDismissalValues: the dismissal
    // field's value.
    QString value;
    bool passed = false; // LoadEmployeesWithLastPassage: the employee has a passage in `log`
};

// Employees not removed, ordered by last, first and second name. With a root group: only
// those whose group is that group or one of its direct children. A root group value that
// is not an id (the "create new" entry) matches no group.
QList<TAnalysisEmployee> LoadEmployeesInScope(Connection& c,
                                              const std::optional<QString>& rootGroupId);

// The same scope, each employee with the newest passage of any time in `log`, read in the
// same statement (one grouping of log for the whole scope) instead of one query per
// employee.
QList<TAnalysisEmployee> LoadEmployeesWithLastPassage(Connection& c,
                                                      const std::optional<QString>& rootGroupId);

// Employees not removed, in a group that is not removed, that have a value in the text
// additional field `fieldId`; ordered by last, first and second name. An empty or
// malformed field id matches no field.
QList<TAnalysisEmployee> LoadDismissalValues(Connection& c, const QString& fieldId);

} // namespace KordonixDB
