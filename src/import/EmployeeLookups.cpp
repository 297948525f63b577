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
    phones.clear();
    emails.clear();
    fieldKinds.clear();
    fieldValues.clear();
    if (withPhones)
        for (const DB::ContactRow& r : DB::LoadPhoneRows(c))
            phones[r.employeeId].append(r);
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

void EmployeeLookups::noteKey(const QString& number, const QString& employeeId, int slot,
                              const StoredKey& stored) {
    keyHolders.insert(number, {DB::bracedId(employeeId), slot});
    keyOfSlot.insert(slotKey(employeeId, slot), number);
    storedKeys.insert(number, stored);
}

QString EmployeeLookups::keyOf(const QString& employeeId, int slot) const {
    return keyOfSlot.value(slotKey(employeeId, slot));
}
