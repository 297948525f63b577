#include "import/EmployeeLookups.h"

#include "KordonixDB/AdditionalFields.h"
#include "KordonixDB/Dialect.h"

#include <QStringBuilder>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace {

QString slotKey(const QString& employeeId, int slot) {
    return DB::bracedId(employeeId) % u'|' % QString::number(slot);
}

} // namespace

void EmployeeLookups::load(DB::Connection& c, bool schedules, bool levels, bool compared) {
    match = c.textMatch();
    employeesByNumber = DB::LoadLiveEmployeesByTableNumber(c, compared);
    keyRows.clear();
    slotRows.clear();
    for (const DB::KeyAssignmentRow& row : DB::LoadKeyAssignments(c))
        addKeyRow(row);
    storedKeys.clear();
    for (const DB::StoredKeyRow& k : DB::LoadStoredKeys(c))
        storedKeys.insert(k.number, k);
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
        employeesByNumber = DB::LoadLiveEmployeesByTableNumber(c, false);
    vehiclesLoaded = true;
}

void EmployeeLookups::loadBaseStation(DB::Connection& c) {
    match = c.textMatch();
    DB::LoadEmployeePins(c, liveEmployees, pins);
    keyRows.clear();
    slotRows.clear();
    for (const DB::KeyAssignmentRow& row : DB::LoadKeyAssignments(c))
        if (row.inForce())
            addKeyRow(row);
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

void EmployeeLookups::addKeyRow(const DB::KeyAssignmentRow& row) {
    keyRows[row.keyNumber].append(row);
    if (!row.inForce())
        return;
    QList<DB::KeyAssignmentRow>& rows = slotRows[slotKey(row.employeeId, row.slot)];
    rows.insert(std::upper_bound(rows.begin(), rows.end(), row, DB::AssignedEarlier), row);
}

bool EmployeeLookups::keyInForce(const QString& number) const {
    const auto rows = keyRows.constFind(number);
    return rows != keyRows.cend() &&
           std::any_of(rows->cbegin(), rows->cend(),
                       [](const DB::KeyAssignmentRow& r) { return r.inForce(); });
}

void EmployeeLookups::noteKeyInForce(const QString& number, const QString& employeeId, int slot) {
    addKeyRow({{}, DB::bracedId(employeeId), number, {}, 0, slot});
}

QList<DB::EmployeeEntry> EmployeeLookups::employeesWithNumber(const QString& number) const {
    return number.isEmpty() ? QList<DB::EmployeeEntry>() : employeesByNumber.value(number);
}

QList<DB::KeyAssignmentRow> EmployeeLookups::assignmentsOfKey(const QString& number) const {
    return keyRows.value(number);
}

std::optional<DB::StoredKeyRow> EmployeeLookups::storedKey(const QString& number) const {
    const auto it = storedKeys.constFind(number);
    return it == storedKeys.cend() ? std::nullopt : std::optional<DB::StoredKeyRow>(*it);
}

QString EmployeeLookups::keyOf(const QString& employeeId, int slot) const {
    const auto rows = slotRows.constFind(slotKey(employeeId, slot));
    return rows == slotRows.cend() || rows->isEmpty() ? QString() : rows->first().keyNumber;
}

std::optional<bool> EmployeeLookups::hasLink(Link kind, const QString& employeeId,
                                             const QString& targetId) const {
    const bool known = kind == Link::WorkSchedule ? schedulesKnown : levelsKnown;
    if (!known)
        return std::nullopt;
    const QSet<QString>& links = kind == Link::WorkSchedule ? scheduleLinks : levelLinks;
    return links.contains(DB::LinkPair(employeeId, targetId));
}

void EmployeeLookups::employeesRead(const QString& number, const QList<DB::EmployeeEntry>& live) {
    employeesByNumber[number] = live;
}

void EmployeeLookups::employeeCreated(const QString& number, const DB::EmployeeEntry& e) {
    employeesByNumber[number].append(e);
}

void EmployeeLookups::employeeUpdated(const QString& number, const DB::EmployeeEntry& e) {
    for (DB::EmployeeEntry& stored : employeesByNumber[number])
        if (stored.id == e.id)
            stored = e;
}

void EmployeeLookups::keyWritten(const DB::KeyWritten& w) {
    if (!w.written)
        return;
    const QString& number = w.key.number;
    if (w.assignmentsDeleted) {
        for (const DB::KeyAssignmentRow& gone : keyRows.take(number)) {
            if (!gone.inForce())
                continue;
            QList<DB::KeyAssignmentRow>& rows = slotRows[slotKey(gone.employeeId, gone.slot)];
            rows.removeIf(
                [&gone](const DB::KeyAssignmentRow& r) { return r.keyNumber == gone.keyNumber; });
        }
    }
    addKeyRow(w.assignment);
    storedKeys.insert(number, w.key);
}

void EmployeeLookups::keyPeriodSet(const QString& number, const QString& start,
                                   const QString& end) {
    const auto it = storedKeys.find(number);
    if (it == storedKeys.end())
        return;
    if (!start.isEmpty())
        it->start = start;
    if (!end.isEmpty())
        it->end = end;
}

void EmployeeLookups::linkAdded(Link kind, const QString& employeeId, const QString& targetId) {
    (kind == Link::WorkSchedule ? scheduleLinks : levelLinks)
        .insert(DB::LinkPair(employeeId, targetId));
}
