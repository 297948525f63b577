#pragma once

#include "KordonixDB/WriteResult.h"
#include "shell/NameValueList.h"

#include <QList>
#include <QString>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Phone numbers (PhoneNumbers) and e-mail addresses (EmailAddresses) of employees.
namespace KordonixDB {

// Live employees holding a matching phone row: employee id = phone row id (both braced).
// With `fullNumber` the three code columns joined must equal it and the other criteria
// are ignored; otherwise every criterion given must match its column. Empty when not
// connected or no criterion is given.
NameValueList FindEmployeeByPhone(Connection& c, const QString& fullNumber,
                                  const QString& countryCode, const QString& cityCode,
                                  const QString& number, const QString& description);

// Updates the employee's row holding the old number (and old codes when given), else
// inserts the new number with ordinal = the employee's row count + 1. An empty old number
// means the new one. The row's braced id, or empty.
WriteResult<QString> SavePhone(Connection& c, const QString& employeeId,
                               const QString& oldCountryCode, const QString& oldCityCode,
                               const QString& oldNumber, const QString& description,
                               const QString& newCountryCode, const QString& newCityCode,
                               const QString& newNumber);

// The same for an e-mail address.
WriteResult<QString> SaveEmail(Connection& c, const QString& employeeId, const QString& oldAddress,
                               const QString& description, const QString& newAddress);

// Every phone and e-mail row, for a run that looks them up in memory (ids braced).
struct ContactRow {
    QString id, employeeId;
    QString countryCode, cityCode, number; // the address for an e-mail row
};
QList<ContactRow> LoadPhoneRows(Connection& c);
QList<ContactRow> LoadEmailRows(Connection& c);
// A new row of the employee with the given ordinal; the new braced id. A phone row is
// `checked`: inserted by one statement only while the employee has no row with that
// number (and those codes, where given), safe against a concurrent writer; empty when
// there was one. Unchecked for an employee the run has just created.
WriteResult<QString> InsertPhoneRow(Connection& c, const QString& employeeId,
                                    const QString& description, const QString& countryCode,
                                    const QString& cityCode, const QString& number, int ordinal,
                                    bool checked = true);
WriteResult<QString> InsertEmailRow(Connection& c, const QString& employeeId,
                                    const QString& description, const QString& address,
                                    int ordinal);

} // namespace KordonixDB
