#include "import/Employees.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/References.h"
#include "import/ImportContext.h"
#include "service/SecurityHeader.h"
#include "service/ServiceError.h"
#include "workspace/Workspace.h"

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace ImportEmployees {

namespace {

// A key date for the service: the date that parses in the row's format, at local midnight.
void setKeyDate(DataContract& data, const QString& member, const QString& text,
                const QString& format) {
    QDate d;
    if (!text.isEmpty() && DB::TryParseDateByFormat(text, format, d))
        data.set(member, serviceDateTime(QDateTime(d, QTime(0, 0))));
}

// Key 1 through the service's forced assignment, after the SQL assignment.
void assignKeyThroughService(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const DB::TUserData& u = ctx.record;
    bool decimal = false;
    const qint64 number = u.key.toLongLong(&decimal);
    if (!decimal) // the row fails: an unexpected error, not a refused assignment
        throw std::runtime_error("key number is not a decimal number");

    AcsKeySaveData data;
    data.setInt(u"KeyNumber"_s, number);
    setKeyDate(data, u"StartDate"_s, u.KeyStart, u.DateFormat);
    setKeyDate(data, u"EndDate"_s, u.KeyEnd, u.DateFormat);
    try {
        if (!ws.service.isOpen())
            throw ServiceError(kServiceFailureText);
        ws.service.header().refresh();
        ws.service.attachToConfiguration();
        ws.service.configuration().ForceAssignAcsKeyForEmployee(u.Sid, 1, &data, false);
    } catch (const ServiceError&) {
        ctx.refuseRow(u"Ошибка присвоения ключа для сотрудника "_s + ctx.fullName());
    }
}

} // namespace

void synchronise(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const Options& o = ws.options;
    if (!(o.SyncEmpGenData || o.SyncEmpCom || o.SyncEmpPos || o.SyncEmpGroup) || !ctx.tabColumn() ||
        ws.state.LvkMode)
        return;
    DB::TUserData& u = ctx.record;
    if (!DB::FindEmployeeByTableNumber(ws.db, u.TabNumber, false, &u).isEmpty()) {
        DB::UpdateFlags flags;
        flags.names = o.SyncEmpGenData;
        flags.comment = o.SyncEmpCom;
        flags.position = o.SyncEmpPos;
        flags.group = o.SyncEmpGroup;
        if (DB::UpdateEmployee(ws.db, u, flags))
            ++ctx.counters.synchronised;
    }
    if (!u.Sid.isEmpty() && (!u.KeyStart.isEmpty() || !u.KeyEnd.isEmpty()))
        DB::UpdateKeyPeriod(ws.db, DB::GetEmployeeKey(ws.db, u.Sid, u"1"_s), u.KeyStart, u.KeyEnd,
                            u.DateFormat);
}

void createOrRecognise(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const Options& o = ws.options;
    DB::TUserData& u = ctx.record;
    const bool accessLevelsInherited = !(u.AcsLevelInd >= 0 && !u.AcsLevelId.isEmpty());
    const bool schedulesInherited = u.SchedulesId.isEmpty();

    u.Sid = DB::InsertEmployee(ws.db, u, ctx.tabColumn(), o.DotCreateEmpErrTab, o.ReasignKey, false,
                               accessLevelsInherited, schedulesInherited, false);
    if (!u.SchedulesId.isEmpty())
        DB::InsertEmployeeWorkSchedule(ws.db, u.Sid, u.SchedulesId);
    if (!accessLevelsInherited)
        DB::InsertEmployeeAccessLevel(ws.db, u.Sid, u.AcsLevelId);
    if (o.KeyFromApi && !u.Sid.isEmpty() && !u.key.isEmpty())
        assignKeyThroughService(ctx);
    if (!u.Sid.isEmpty() && !u.ExsistingUser)
        ++ctx.counters.created;
}

void reportMessages(ImportContext& ctx) {
    const DB::TUserData& u = ctx.record;
    const DB::LookupList& paths = ctx.ws.db.lists().GroupPathsById;
    if (u.NeedSyncGroup)
        ctx.ws.log.add(ctx.fullName() + u" - сотрудник перемещен из "_s +
                       paths.valueOr(u.OldGroupid) + u" в "_s + paths.valueOr(u.Groupid));
    if (u.ExsistingTab)
        ctx.ws.log.add(ctx.fullName() + u" - табельный существует, сотрудник не создан"_s);
}

} // namespace ImportEmployees
