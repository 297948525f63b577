#include "KordonixDB/Vehicles.h"

#include "KordonixDB/Dialect.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/Statement.h"
#include "KordonixDB/Utilities.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

WriteResult<bool> FindOrCreateVehicle(Connection& c, TUserData& u, QString& vehicleId,
                                      KnownVehicles* known) {
    vehicleId.clear();
    if (!c.isOpen() || u.AutoNumber.isEmpty() || u.AutoGroupID.isEmpty())
        return false;
    u.AutoNumber = RemoveSpaces(u.AutoNumber);
    if (u.AutoName.isEmpty())
        u.AutoName = u.AutoNumber;
    return attempt(c, "FindOrCreateVehicle", false, [&]() -> bool {
        Statement st(c);
        const TextMatch& match = c.textMatch();
        if (known) {
            vehicleId = known->byNumber.value(match.key(u.AutoNumber),
                                              known->byName.value(match.key(u.AutoName)));
            if (!vehicleId.isEmpty())
                return false;
        } else {
            st.sql(u"SELECT _id, Name, RegistrationNumber FROM Vehicle WHERE IsRemoved = 0 "
                   "AND (RegistrationNumber = :RegistrationNumber_ OR Name = :Name_)"_s)
                .text(u"RegistrationNumber_"_s, u.AutoNumber)
                .text(u"Name_"_s, u.AutoName);
            if (st.open() > 0) {
                vehicleId = st.guidAt(0, u"_id"_s);
                return false;
            }
        }
        const QString id = newUnbracedId();
        st.sql(u"INSERT INTO Vehicle (_id, Name, Brand, Color, RegistrationNumber, Comment, "
               u"GroupID, IsRemoved, "
               "Islocked, VehicleTypeID) VALUES (:Id, :Name_, :Brand_, :Color_, "
               ":RegistrationNumber_, :Comment_, "
               ":GroupID, 0, 0, NULL)"_s)
            .guid(u"Id"_s, id)
            .text(u"Name_"_s, u.AutoName)
            .textOrNull(u"Brand_"_s, u.AutoBrand)
            .textOrNull(u"Color_"_s, u.AutoColor)
            .text(u"RegistrationNumber_"_s, u.AutoNumber)
            .textOrNull(u"Comment_"_s, u.AutoComent)
            .guid(u"GroupID"_s, u.AutoGroupID)
            .execute();
        vehicleId = id;
        if (known) {
            known->byNumber.insert(match.key(u.AutoNumber), bracedId(id));
            known->byName.insert(match.key(u.AutoName), bracedId(id));
        }
        return true;
    });
}

WriteResult<bool> LinkVehicleToEmployee(Connection& c, const QString& employeeId,
                                        const QString& vehicleId, bool checkExisting) {
    if (!c.isOpen() || employeeId.isEmpty() || vehicleId.isEmpty())
        return false;
    return attempt(c, "LinkVehicleToEmployee", false, [&]() -> bool {
        Statement st(c);
        if (checkExisting) {
            st.sql(u"SELECT EmployeeID, VehicleID FROM Employee2Vehicles WHERE EmployeeID = "
                   u":EmployeeID "
                   "AND VehicleID = :VehicleID"_s)
                .guid(u"EmployeeID"_s, employeeId)
                .guid(u"VehicleID"_s, vehicleId);
            if (st.open() > 0)
                return false;
        }
        st.sql(u"INSERT INTO Employee2Vehicles (EmployeeID, VehicleID, StartDateTime, EndDateTime) "
               "VALUES (:EmployeeID, :VehicleID, NULL, NULL)"_s)
            .guid(u"EmployeeID"_s, employeeId)
            .guid(u"VehicleID"_s, vehicleId)
            .execute();
        return true;
    });
}

WriteResult<bool> ClearVehicleLinks(Connection& c, const QString& groupId) {
    if (!c.isOpen())
        return false;
    return attempt(c, "ClearVehicleLinks", false, [&]() -> bool {
        Statement st(c);
        if (groupId.isEmpty()) {
            st.sql(c.dialect().truncate(u"Employee2Vehicles"_s));
        } else {
            st.sql(u"DELETE FROM Employee2Vehicles WHERE VehicleID IN "
                   "(SELECT _id FROM Vehicle WHERE GroupID = :GroupID)"_s)
                .guid(u"GroupID"_s, groupId);
        }
        st.execute();
        return true;
    });
}

int LoadVehicleList(Connection& c) {
    if (!c.isOpen())
        return -1;
    NameValueList& list = c.lists().VehicleIds;
    list.clear();
    try {
        Statement st(c);
        const int rows =
            st.sql(u"Select _Id, RegistrationNumber from Vehicle\r\nWhere IsRemoved=0"_s).open();
        for (int i = 0; i < rows; ++i)
            list.add(st.textAt(i, u"RegistrationNumber"_s), st.guidAt(i, u"_Id"_s));
        return rows;
    } catch (const DatabaseError&) {
        list.clear(); // never half a list
        throw;
    }
}

KnownVehicles LoadLiveVehicles(Connection& c, NameValueList& numbers) {
    KnownVehicles known;
    numbers.clear();
    if (!c.isOpen())
        return known;
    Statement st(c);
    const int n =
        st.sql(u"SELECT _id, Name, RegistrationNumber FROM Vehicle WHERE IsRemoved = 0"_s).open();
    const TextMatch& match = c.textMatch();
    for (int i = 0; i < n; ++i) {
        const QString id = st.guidAt(i, u"_id"_s);
        const QString number = st.textAt(i, u"RegistrationNumber"_s);
        numbers.add(number, id);
        const QString numberKey = match.key(number);
        const QString nameKey = match.key(st.textAt(i, u"Name"_s));
        // The first one found stays, as a query's first row.
        if (!known.byNumber.contains(numberKey))
            known.byNumber.insert(numberKey, id);
        if (!known.byName.contains(nameKey))
            known.byName.insert(nameKey, id);
    }
    return known;
}

// Without a connection the set is empty, which looks the same as a table without links.
QSet<QString> LoadVehicleLinkPairs(Connection& c) {
    QSet<QString> pairs;
    if (!c.isOpen())
        return pairs;
    Statement st(c);
    const int n = st.sql(u"SELECT EmployeeID, VehicleID FROM Employee2Vehicles"_s).open();
    pairs.reserve(n);
    for (int i = 0; i < n; ++i)
        pairs.insert(LinkPair(st.guidAt(i, u"EmployeeID"_s), st.guidAt(i, u"VehicleID"_s)));
    return pairs;
}

} // namespace KordonixDB
