#pragma once

#include "KordonixDB/Records.h"
#include "KordonixDB/WriteResult.h"
#include "shell/NameValueList.h"

#include <QHash>
#include <QSet>
#include <QString>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Vehicles (Vehicle) and their links to employees (Employee2Vehicles).
namespace KordonixDB {

// Live vehicles as a run read them: registration number = braced id and name = braced id,
// the first vehicle of each, both keyed by the connection's TextMatch::key.
struct KnownVehicles {
    QHash<QString, QString> byNumber, byName;
};

// Removes the blanks of AutoNumber and names the vehicle after it when AutoName is empty
// (both written back into `u`), then finds a live vehicle by number or name (false, its
// braced id) or creates one in AutoGroupID (true, the new unbraced id). False and an empty
// id when not connected, without number or group, or on an error. With `known` the vehicle
// is found there instead of by a query, and one created is added to it.
WriteResult<bool> FindOrCreateVehicle(Connection& c, TUserData& u, QString& vehicleId,
                                      KnownVehicles* known = nullptr);

// Every live vehicle, in one read; `numbers` is filled as LoadVehicleList fills
// VehicleIds. Errors pass as DatabaseError.
KnownVehicles LoadLiveVehicles(Connection& c, NameValueList& numbers);
// The pairs "employee id|vehicle id" of Employee2Vehicles, braced upper case and joined
// as LinkPair joins them (errors pass as DatabaseError).
QSet<QString> LoadVehicleLinkPairs(Connection& c);

// With `checkExisting` an existing link gives false; otherwise the link is inserted.
WriteResult<bool> LinkVehicleToEmployee(Connection& c, const QString& employeeId,
                                        const QString& vehicleId, bool checkExisting);

// Removes the links of the vehicles of `groupId`, or every link when it is empty.
WriteResult<bool> ClearVehicleLinks(Connection& c, const QString& groupId);

// Fills VehicleIds (registration number = braced id) from the live vehicles: their
// number, or -1 (not connected: the list stays as it was).
int LoadVehicleList(Connection& c);

} // namespace KordonixDB
