#include "import/EmployeeLookups.h"

#include "KordonixDB/AdditionalFields.h"
#include "KordonixDB/Dialect.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace {

QString slotKey(const QString& employeeId, int slot) {
    return DB::bracedId(employeeId) + u'|' + QString::number(slot);
}

} // namespace

void EmployeeLookups::load(DB::Connection& c, bool schedules, bool levels) {
    match = c.textMatch();
    employeesByNumber = DB::LoadLiveEmployeesByTableNumber(c);
    keyHolders = DB::LoadKeyAssignmentsInForce(c);
    keyOfSlot.clear();
    for (auto it = keyHolders.cbegin(); it != keyHolders.cend(); ++it)
        keyOfSlot.insert(slotKey(it->employeeId, it->slot), it.key());
    storedKeys.clear();
    for (const DB::StoredKeyRow& k : DB::LoadStoredKeys(c))
        storedKeys.insert(k.number, {k.comment, k.start, k.end});
    schedulesKnown = schedules && DB::LoadLinkPairs(c, u"EmployeeWorkSchedule"_s, scheduleLinks);
    levelsKnown = levels && DB::LoadLinkPairs(c, u"EmployeeAcsAccessLevel"_s, levelLinks);
    loaded = true;
}

void EmployeeLookups::loadExtras(DB::Connection& c, bool withPhones, bool withEmails,
                                 bool withFields) {
    match = c.textMatch();
    phones.clear();
    emails.clear();
    fieldKinds.clear();
    fieldValues.clear();
    phonesByNumber.clear();
    if (withPhones)
        for (const DB::ContactRow& r : DB::LoadPhoneRows(c))
            notePhone(r);
    if (withEmails)
        for (const DB::ContactRow& r : DB::LoadEmailRows(c))
            emails[r.employeeId].append(r);
    if (withFields) {
        fieldKinds = DB::LoadAdditionalFieldKinds(c);
        for (const int kind : {0, 1, 3})
            fieldValues.insert(DB::LoadAdditionalFieldValues(c, kind));
    }
    extrasLoaded = true;
}

void EmployeeLookups::loadPhotos(DB::Connection& c) {
    photoSlots = DB::LoadPhotoSlots(c);
    photosLoaded = true;
}

void EmployeeLookups::loadVehicles(DB::Connection& c, bool employees) {
    match = c.textMatch();
    vehicles = DB::LoadLiveVehicles(c, c.lists().VehicleIds);
    vehicleLinks = DB::LoadVehicleLinkPairs(c);
    employeesByNumber.clear();
    if (employees)
        employeesByNumber = DB::LoadLiveEmployeesByTableNumber(c);
    vehiclesLoaded = true;
}

void EmployeeLookups::loadBaseStation(DB::Connection& c) {
    match = c.textMatch();
    DB::LoadEmployeePins(c, liveEmployees, pins);
    keyHolders = DB::LoadKeyAssignmentsInForce(c);
    phones.clear();
    phonesByNumber.clear();
    for (const DB::ContactRow& r : DB::LoadPhoneRows(c))
        notePhone(r);
    emails.clear();
    fieldKinds.clear();
    fieldValues.clear();
    extrasLoaded = true; // phones only: the rows of this mode write nothing else
    baseStationLoaded = true;
}

void EmployeeLookups::notePhone(const DB::ContactRow& row) {
    phones[row.employeeId].append(row);
    notePhoneNumber(row);
}

void EmployeeLookups::notePhoneNumber(const DB::ContactRow& row) {
    phonesByNumber[match.key(row.number)].append(row);
}

bool EmployeeLookups::phoneMatches(const DB::ContactRow& row, const QString& countryCode,
                                   const QString& cityCode, const QString& number) const {
    return match.equal(row.number, number) &&
           (countryCode.isEmpty() || match.equal(row.countryCode, countryCode)) &&
           (cityCode.isEmpty() || match.equal(row.cityCode, cityCode));
}

QString EmployeeLookups::employeeByPhone(const QString& countryCode, const QString& cityCode,
                                         const QString& number) const {
    if (number.isEmpty())
        return {};
    const auto rows = phonesByNumber.constFind(match.key(number));
    if (rows == phonesByNumber.cend())
        return {};
    for (const DB::ContactRow& r : *rows)
        if (phoneMatches(r, countryCode, cityCode, number) && liveEmployees.contains(r.employeeId))
            return r.employeeId;
    return {};
}

void EmployeeLookups::noteKey(const QString& number, const QString& employeeId, int slot,
                              const StoredKey& stored) {
    keyHolders.insert(number, {DB::bracedId(employeeId), slot});
    keyOfSlot.insert(slotKey(employeeId, slot), number);
    storedKeys.insert(number, stored);
}

QString EmployeeLookups::keyOf(const QString& employeeId, int slot) const {
    return keyOfSlot.value(slotKey(employeeId, slot));
}
