// The notes of earlier base-station runs, settled before this run's rows.
#include "KordonixDB/Dialect.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "import/BaseStation.h"
#include "import/BaseStationCalls.h"
#include "import/ImportContext.h"
#include "import/PendingNotes.h"
#include "import/RowExtras.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;
using PendingNotes::Note;

namespace BaseStation {

namespace {

QString who(const Note& n) {
    return n.fullName.simplified();
}

// Key `n.keyNumber` (another one drawn when someone holds it now) into slot 1 of
// `n.employeeId`. False when the service could not be reached.
bool assignKey(ImportContext& ctx, Note& n) {
    QString number = n.keyNumber;
    if (number.isEmpty() || ctx.lookups.keyInForce(number))
        number = QString::number(drawKeyNumber(ctx.lookups));
    AcsKeySaveData key;
    key.setInt(u"KeyNumber"_s, number.toLongLong());
    if (!n.start.isEmpty())
        key.set(u"StartDate"_s, n.start);
    if (!n.end.isEmpty())
        key.set(u"EndDate"_s, n.end);
    try {
        configuration(ctx.ws).ForceAssignAcsKeyForEmployee(n.employeeId, 1, &key, false);
    } catch (const ServiceTransportError&) {
        n.keyNumber = number;
        return false;
    } catch (const ServiceError&) {
        ctx.ws.log.add(u"Ключ "_s + number + u" не назначен сотруднику "_s + who(n) +
                       u": сервер KX отказал"_s);
        return true;
    }
    ctx.lookups.noteKeyInForce(number, n.employeeId, 1);
    ctx.ws.log.add(u"Ключ "_s + number + u" назначен сотруднику "_s + who(n) +
                   u" (не был назначен при создании)"_s);
    return true;
}

// The key of a note: assigned, or the note kept for the next run.
void settleKey(ImportContext& ctx, Note& n) {
    DB::Connection& db = ctx.ws.db;
    n.employeeId = DB::bracedId(n.employeeId);
    if (!ctx.lookups.liveEmployees.contains(n.employeeId) ||
        !DB::GetEmployeeKey(db, n.employeeId, u"1"_s).isEmpty() ||
        DB::KeyEverAssigned(db, n.employeeId, n.keyNumber)) {
        PendingNotes::remove(n);
        return;
    }
    if (assignKey(ctx, n)) {
        PendingNotes::remove(n);
        return;
    }
    ctx.ws.log.add(u"Ошибка присвоения ключа для сотрудника "_s + who(n));
    n.kind = Note::Kind::Key;
    PendingNotes::write(n);
    ctx.criticalError = true;
}

void settleCreation(ImportContext& ctx, Note& n) {
    DB::TListUserData found;
    if (DB::SelectEmployees(ctx.ws.db, {}, {}, {}, {}, n.pin, found) != 1) {
        ctx.ws.log.add(u"Незавершенное создание сотрудника "_s + who(n) + u" (PIN-код "_s + n.pin +
                       u"): сотрудник не создан"_s);
        PendingNotes::remove(n);
        return;
    }
    n.employeeId = DB::bracedId(found.first().Sid);
    ctx.lookups.liveEmployees.insert(n.employeeId);
    ctx.ws.log.add(u"Незавершенное создание сотрудника "_s + who(n) + u" (PIN-код "_s + n.pin +
                   u"): сотрудник найден в БД, телефон и ключ дополнены"_s);
    const StepOutcome phone = RowExtras::savePhone(ctx, n.employeeId, n.phone, false);
    if (phone.endsRow) { // noted: the run fails, the note stays
        ctx.criticalError = true;
        return;
    }
    settleKey(ctx, n);
}

} // namespace

void settlePending(ImportContext& ctx) {
    for (Note& n : PendingNotes::readAll()) {
        if (n.kind == Note::Kind::Creation)
            settleCreation(ctx, n);
        else
            settleKey(ctx, n);
    }
}

} // namespace BaseStation
