#include "import/EmployeeLookups.h"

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

void EmployeeLookups::noteKey(const QString& number, const QString& employeeId, int slot,
                              const StoredKey& stored) {
    keyHolders.insert(number, {DB::bracedId(employeeId), slot});
    keyOfSlot.insert(slotKey(employeeId, slot), number);
    storedKeys.insert(number, stored);
}

QString EmployeeLookups::keyOf(const QString& employeeId, int slot) const {
    return keyOfSlot.value(slotKey(employeeId, slot));
}
