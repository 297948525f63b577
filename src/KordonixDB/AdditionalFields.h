#pragma once

#include "KordonixDB/WriteResult.h"

#include <QHash>
#include <QString>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Values of the additional fields of kinds 0 (text), 1 (integer) and 3 (date-time), one
// table per kind; other kinds and unknown fields are not written.
namespace KordonixDB {

// Kinds 0 and 1: an existing value is deleted with `deleteExisting`, else updated by a
// non-empty value (the row's braced id); a missing one is inserted for a non-empty value
// (the new braced id); an empty value leaves the stored one.
// Kind 3: a non-empty value updates the stored rows (the first row's braced id) or inserts
// one (the new braced id); an empty value deletes them; `deleteExisting` plays no part.
// Empty when nothing was written, not connected, or either id is empty.
WriteResult<QString> SaveAdditionalFieldValue(Connection& c, const QString& fieldId,
                                              const QString& employeeId, const QString& value,
                                              bool deleteExisting);

// For a run that looks the values up in memory.
// Field id (braced) = kind, for every additional field.
QHash<QString, int> LoadAdditionalFieldKinds(Connection& c);
// "employee id|field id" (braced) = value, of the value table of `kind` (0, 1 or 3).
QHash<QString, QString> LoadAdditionalFieldValues(Connection& c, int kind);
// One write of a value whose stored state the caller knows: an empty value deletes the
// stored rows, a stored one is updated, a missing one inserted. False on a database error
// (noted as SaveAdditionalFieldValue), else true.
WriteResult<bool> WriteAdditionalFieldValue(Connection& c, int kind, const QString& fieldId,
                                            const QString& employeeId, const QString& value,
                                            bool stored);

} // namespace KordonixDB
