#pragma once

#include "KordonixDB/Connection.h"
#include "shell/NameValueList.h"

#include <QList>
#include <QString>

// Reads here throw DatabaseError; writes return their nothing value through guarded.
// Phone numbers (PhoneNumbers) and e-mail addresses (EmailAddresses) of employees.
// The writes here are an exception and throw DatabaseError as well: the import's row ends
// at a contact that could not be written (its e-mail is not written after its phone failed),
// as a critical error naming the routine.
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
QString SavePhone(Connection& c, const QString& employeeId, const QString& oldCountryCode,
                  const QString& oldCityCode, const QString& oldNumber, const QString& description,
                  const QString& newCountryCode, const QString& newCityCode,
                  const QString& newNumber);

// The same for an e-mail address.
QString SaveEmail(Connection& c, const QString& employeeId, const QString& oldAddress,
                  const QString& description, const QString& newAddress);

// Every phone and e-mail row, for a run that looks them up in memory (ids braced).
struct ContactRow {
    QString id, employeeId;
    QString countryCode, cityCode, number; // the address for an e-mail row
};
QList<ContactRow> LoadPhoneRows(Connection& c);
QList<ContactRow> LoadEmailRows(Connection& c);
// A new row of the employee with the given ordinal; the new braced id.
QString InsertPhoneRow(Connection& c, const QString& employeeId, const QString& description,
                       const QString& countryCode, const QString& cityCode, const QString& number,
                       int ordinal);
QString InsertEmailRow(Connection& c, const QString& employeeId, const QString& description,
                       const QString& address, int ordinal);

} // namespace KordonixDB
