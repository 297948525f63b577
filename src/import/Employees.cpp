#include "import/Employees.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/Utilities.h"
#include "import/ImportContext.h"
#include "import/RowErrors.h"
#include "import/RowReader.h"
#include "import/RowStep.h"
#include "service/SecurityHeader.h"
#include "service/ServiceError.h"
#include "workspace/Workspace.h"

#include <QStringBuilder>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace ImportEmployees {

namespace {

// A key date for the service: the date that parses in the row's format, at local midnight.
void setKeyDate(DataContract& data, const QString& member, const QString& text,
                const QString& format) {
    QDate d;
    // Empty text, or text that does not parse in the format, leaves the member as it is.
    if (!text.isEmpty() && DB::TryParseDateByFormat(text, format, d))
        data.set(member, serviceDateTime(QDateTime(d, QTime(0, 0))));
}

// Key 1 through the service's forced assignment, after the SQL assignment.
StepOutcome assignKeyThroughService(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const DB::TUserData& u = ctx.record;
    bool decimal = false;
    const qint64 number = u.key.toLongLong(&decimal);
    if (!decimal) // the row fails: an unexpected error, not a refused assignment
        throw KeyNumberError(u"key number is not a decimal number"_s);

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
        return StepOutcome::refused(u"Ошибка присвоения ключа для сотрудника "_s + ctx.fullName());
    }
    return StepOutcome::done();
}

} // namespace

namespace {

// More than one live employee holds the number: the row creates and changes nobody.
std::optional<StepOutcome> heldBySeveral(const QString& number, qsizetype holders) {
    if (holders < 2)
        return std::nullopt;
    return StepOutcome::refused(u"Табельный номер "_s + number +
                                u" принадлежит нескольким сотрудникам ("_s +
                                QString::number(holders) + u"), строка пропущена"_s)
        .criticalToo()
        .endingRow();
}

// "Ключ K принадлежит сотруднику …, ключ не назначен": the holder by name and number. Key 1
// of a run that also assigns it through the service is forced there, so it is not refused.
StepOutcome refuseHeldKey(ImportContext& ctx, const QString& number, const QString& holderId,
                          int slot) {
    if (slot == 1 && ctx.ws.options.KeyFromApi)
        return StepOutcome::nothing();
    DB::TUserData holder;
    QString who = holderId;
    if (DB::LoadEmployeeById(ctx.ws.db, holderId, &holder) > 0) {
        who = (holder.LASTNAME + u' ' + holder.FIRSTNAME + u' ' + holder.MIDDLENAME).simplified();
        if (!holder.TabNumber.isEmpty())
            who += u" (таб. "_s + holder.TabNumber + u')';
    }
    return StepOutcome::refused(u"Ключ "_s + number + u" принадлежит сотруднику "_s + who +
                                u", ключ не назначен"_s);
}

// The key of slot `slot` from the row (`cell` as written, `format` its selector), written
// only where the answers say the key write would change something; `unknown` for an
// employee another writer created during the run, whose keys the run has not read: the
// single write of the key then checks them itself.
StepOutcome assignKey(ImportContext& ctx, const DB::TKeyData& row, int slot, bool reassign,
                      bool unknown, const QString& cell, const Selector& format) {
    DB::Connection& db = ctx.ws.db;
    RunAnswers& answers = *ctx.answers;
    const QString employeeId = DB::bracedId(ctx.record.Sid);
    const QString number = DB::NormalizeKeyNumber(row.key);
    if (number.isEmpty()) {
        const QString code = RowReader::trim(cell);
        if (!code.isEmpty() && code != u"Не назначен"_s)
            return StepOutcome::refused(u"Ключ «"_s + code + u"» не соответствует формату «"_s +
                                        format.text() + u"», ключ не назначен"_s);
        return StepOutcome::nothing();
    }
    DB::TKeyData key = row;
    key.key = number;
    key.KeyInd = QString::number(slot);
    const QList<DB::KeyAssignmentRow> rows = answers.assignmentsOfKey(number);
    const auto inForce = std::count_if(rows.cbegin(), rows.cend(),
                                       [](const DB::KeyAssignmentRow& r) { return r.inForce(); });
    const std::optional<DB::StoredKeyRow> stored = answers.storedKey(number);
    if (inForce > 0) {
        if (!reassign) {
            // The holder keeps it; a key this very employee holds is left as it is. Of
            // several holders the message names the one with the lowest id.
            QString other;
            for (const DB::KeyAssignmentRow& r : rows) {
                if (!r.inForce())
                    continue;
                if (r.employeeId == employeeId)
                    return StepOutcome::nothing();
                if (other.isEmpty() || r.employeeId < other)
                    other = r.employeeId;
            }
            return refuseHeldKey(ctx, number, other, slot);
        }
        // Reassigning deletes every assignment row of the key and writes both rows afresh:
        // nothing changes only for the one row of this employee and slot, with this key row.
        const bool same = rows.size() == 1 && rows.first().employeeId == employeeId &&
                          rows.first().slot == slot && stored &&
                          DB::SameKeyRow(*stored, DB::KeyRowOf(number, key, key.KeyInd));
        if (same)
            return StepOutcome::nothing();
    }
    if (!unknown && inForce == 0 && !stored) {
        DB::KeyWritten written;
        const DB::WriteResult<bool> inserted =
            DB::InsertKeyAndAssignment(db, employeeId, key, &written);
        if (auto stop = StepOutcome::of(inserted))
            return *stop;
        if (inserted.failed())
            return StepOutcome::nothing();
        if (*inserted) {
            answers.keyWritten(written);
            return StepOutcome::done();
        }
    }
    // Held or stored already, or stored by another writer since the run started: the whole
    // replacement, as a single write of the key does.
    const DB::WriteResult<std::optional<DB::KeyWritten>> result =
        DB::AssignKeyDirect(db, employeeId, key, reassign);
    if (auto stop = StepOutcome::of(result))
        return *stop;
    const std::optional<DB::KeyWritten>& written = *result;
    if (!written)
        return StepOutcome::nothing();
    answers.keyWritten(*written);
    if (!written->written && !written->heldBy.isEmpty() && written->heldBy != employeeId)
        return refuseHeldKey(ctx, number, written->heldBy, slot);
    return written->written ? StepOutcome::done() : StepOutcome::nothing();
}

// A link of the employee, added unless the answers say it is there; `fresh` for an employee
// this run created, which has none to look for.
template <class Insert>
StepOutcome addLink(ImportContext& ctx, RunAnswers::Link kind, const QString& targetId, bool fresh,
                    Insert insert) {
    const QString& employeeId = ctx.record.Sid;
    if (employeeId.isEmpty() || targetId.isEmpty())
        return StepOutcome::nothing();
    if (!fresh && ctx.answers->hasLink(kind, employeeId, targetId).value_or(false))
        return StepOutcome::nothing();
    const DB::WriteResult<bool> inserted = insert(employeeId, targetId, !fresh);
    if (auto stop = StepOutcome::of(inserted))
        return *stop;
    // False: the link was there already (another writer's); either way it is there now.
    if (inserted.failed())
        return StepOutcome::nothing();
    ctx.answers->linkAdded(kind, employeeId, targetId);
    return StepOutcome::done();
}

// The run synchronises the employees its rows find by personnel number.
bool synchronises(const ImportContext& ctx) {
    // One of the four options is enough, but the number column must be mapped, and base-station
    // mode never synchronises.
    const Options& o = ctx.ws.options;
    return (o.SyncEmpGenData || o.SyncEmpCom || o.SyncEmpPos || o.SyncEmpGroup) &&
           ctx.tabColumn() && !ctx.ws.state.LvkMode;
}

// A text as UpdateEmployee stores it: empty is NULL, or empty text where `emptyText`.
DB::StoredText asWritten(const QString& value, bool emptyText = false) {
    return value.isEmpty() && !emptyText ? std::nullopt : DB::StoredText(value);
}

} // namespace

namespace {

// The employee's own key in slot 1 takes the row's period, where there is one.
StepOutcome keyPeriodOf(ImportContext& ctx) {
    DB::TUserData& u = ctx.record;
    if (u.Sid.isEmpty() || (u.KeyStart.isEmpty() && u.KeyEnd.isEmpty()))
        return StepOutcome::nothing();
    const QString key = ctx.answers->keyOf(u.Sid, 1);
    const std::optional<DB::StoredKeyRow> stored = ctx.answers->storedKey(key);
    const QString start = DB::NormalizeDate(u.KeyStart, u.DateFormat);
    const QString end = DB::NormalizeDate(u.KeyEnd, u.DateFormat);
    if (key.isEmpty() || !stored ||
        !((!start.isEmpty() && DB::StoredText(start) != stored->start) ||
          (!end.isEmpty() && DB::StoredText(end) != stored->end)))
        return StepOutcome::nothing();
    const DB::WriteResult<bool> set =
        DB::UpdateKeyPeriod(ctx.ws.db, key, u.KeyStart, u.KeyEnd, u.DateFormat);
    if (auto stop = StepOutcome::of(set))
        return *stop;
    ctx.answers->keyPeriodSet(key, start, end);
    return StepOutcome::done();
}

// The one live employee with the row's number, synchronised as the options say.
StepOutcome synchroniseFound(ImportContext& ctx, RowState& row) {
    const Options& o = ctx.ws.options;
    DB::TUserData& u = ctx.record;
    const QString number = DB::NormalizeTableNumber(u.TabNumber);
    const QList<DB::EmployeeEntry> found = ctx.answers->employeesWithNumber(number);
    if (auto refused = heldBySeveral(number, found.size()))
        return *refused;
    if (found.size() != 1)
        return StepOutcome::nothing();
    DB::EmployeeEntry e = found.first();
    u.Sid = e.id;
    u.TabNumber = number;
    u.OldGroupid = e.groupId;
    u.Adress = e.registrationAddress;
    u.ExsistingUser = true;
    row.employee.existing = true;
    const bool names = o.SyncEmpGenData &&
                       !(u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() && u.MIDDLENAME.isEmpty());
    // Without a name nothing else is synchronised either, as the single update does.
    if (!names && o.SyncEmpGenData)
        return StepOutcome::done();
    // A column is written when the value the update stores differs from the stored one,
    // NULL and '' told apart.
    DB::EmployeeChanges changes;
    changes.names =
        names && (asWritten(u.LASTNAME, true) != e.lastName ||
                  asWritten(u.FIRSTNAME) != e.firstName || asWritten(u.MIDDLENAME) != e.middleName);
    changes.comment = o.SyncEmpCom && asWritten(u.EmpComment) != e.comment;
    changes.position = o.SyncEmpPos && DB::TextDiffers(u.PositionId, e.positionId);
    changes.group = o.SyncEmpGroup && !u.Groupid.isEmpty() && u.Groupid != u.OldGroupid;
    const DB::WriteResult<bool> updated = DB::UpdateEmployeeColumns(ctx.ws.db, u, changes);
    if (auto stop = StepOutcome::of(updated))
        return *stop;
    // A failed update ends the row before the rest of it (key period, fields, contacts).
    if (updated.failed())
        return StepOutcome::nothing().endingRow();
    if (*updated) {
        if (changes.names) {
            e.lastName = asWritten(u.LASTNAME, true);
            e.firstName = asWritten(u.FIRSTNAME);
            e.middleName = asWritten(u.MIDDLENAME);
        }
        if (changes.comment)
            e.comment = asWritten(u.EmpComment);
        if (changes.position)
            e.positionId = DB::bracedId(u.PositionId);
        if (changes.group) {
            e.groupId = DB::bracedId(u.Groupid);
            row.employee.groupMoved = true;
        }
        ctx.answers->employeeUpdated(number, e);
    }
    // Counted as every existing employee that the options synchronise, changed or not.
    if (names || o.SyncEmpCom || o.SyncEmpPos || changes.group)
        ++row.report.counted.synchronised;
    return StepOutcome::done();
}

// Synchronisation and the key period, as one account: the first that ends the row or
// stops the run wins.
StepOutcome synchroniseWithPeriod(ImportContext& ctx, RowState& row) {
    const StepOutcome found = synchroniseFound(ctx, row);
    if (found.endsRow || found.kind == StepOutcome::Kind::Failed)
        return found;
    const StepOutcome period = keyPeriodOf(ctx);
    return period.kind == StepOutcome::Kind::StopRun ? period : found;
}

} // namespace

StepOutcome synchronise(ImportContext& ctx, RowState& row) {
    if (!synchronises(ctx))
        return StepOutcome::nothing();
    return synchroniseWithPeriod(ctx, row);
}

StepOutcome findOrCreate(ImportContext& ctx, RowState& row) {
    const Options& o = ctx.ws.options;
    DB::Connection& db = ctx.ws.db;
    DB::TUserData& u = ctx.record;
    RowEmployee& employee = row.employee;
    RunAnswers& answers = *ctx.answers;
    if (employee.existing) // synchronised: found already
        return StepOutcome::nothing();
    const bool accessLevelsInherited = !(u.AcsLevelInd >= 0 && !u.AcsLevelId.isEmpty());
    const bool schedulesInherited = u.SchedulesId.isEmpty();

    u.TabNumber = DB::NormalizeTableNumber(u.TabNumber);
    if (o.DotCreateEmpErrTab && u.TabNumber.isEmpty())
        return StepOutcome::nothing();
    const bool byNumber = ctx.tabColumn() && !u.TabNumber.isEmpty();
    if (byNumber) {
        const QList<DB::EmployeeEntry> found = answers.employeesWithNumber(u.TabNumber);
        if (auto refused = heldBySeveral(u.TabNumber, found.size()))
            return *refused;
        if (found.size() == 1) {
            u.ExsistingUser = true;
            u.Sid = found.first().id;
            employee.existing = employee.byNumber = true;
        }
    }
    employee.complete = !u.Groupid.isEmpty() &&
                        !(u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() && u.MIDDLENAME.isEmpty());
    if (employee.complete && !employee.existing) {
        if (!byNumber) {
            const DB::WriteResult<QString> inserted =
                DB::InsertEmployee(db, u,
                                   {.requireTabNumber = o.DotCreateEmpErrTab,
                                    .reassignKeys = o.ReasignKey,
                                    .accessLevelsInherited = accessLevelsInherited,
                                    .workSchedulesInherited = schedulesInherited,
                                    .skipKeys = true});
            if (auto stop = StepOutcome::of(inserted))
                return *stop;
            employee.fresh = !u.Sid.isEmpty();
        } else {
            const DB::WriteResult<bool> inserted = DB::InsertEmployeeIfNumberAbsent(
                db, u, false, accessLevelsInherited, schedulesInherited);
            if (auto stop = StepOutcome::of(inserted))
                return *stop;
            if (inserted.failed())
                return StepOutcome::nothing();
            if (*inserted) {
                employee.fresh = true;
                answers.employeeCreated(u.TabNumber,
                                        {DB::bracedId(u.Sid), asWritten(u.FIRSTNAME),
                                         asWritten(u.MIDDLENAME), asWritten(u.LASTNAME, true),
                                         asWritten(u.EmpComment), DB::bracedId(u.PositionId),
                                         DB::bracedId(u.Groupid), QString()});
            } else {
                // Another writer created it since the run started: from here the row goes on
                // as a recognised one, synchronised too when the options say so.
                const QList<DB::EmployeeEntry> holders =
                    DB::LoadLiveEmployeesWithTableNumber(db, u.TabNumber);
                if (holders.isEmpty())
                    return StepOutcome::nothing();
                answers.employeesRead(u.TabNumber, holders);
                if (synchronises(ctx))
                    return synchroniseWithPeriod(ctx, row);
                if (auto refused = heldBySeveral(u.TabNumber, holders.size()))
                    return *refused;
                u.Sid = holders.first().id;
                u.ExsistingUser = true;
                employee.existing = employee.byNumber = employee.unknown = true;
            }
        }
    }
    if (u.Sid.isEmpty())
        return StepOutcome::nothing();
    employee.keysAndLinks = true;
    return StepOutcome::done();
}

namespace {

// The key of slot `slot` (1 or 2) from the row's own columns.
struct SlotColumns {
    const QString DB::TUserData::*key;
    const QString DB::TUserData::*comment;
    const QString DB::TUserData::*start;
    const QString DB::TUserData::*end;
    FieldCatalogue::Fixed cell;
    Selector Options::*format;
};

StepOutcome slotKey(ImportContext& ctx, RowState& row, int slot, const SlotColumns& c) {
    const DB::TUserData& u = ctx.record;
    Options& o = ctx.ws.options;
    const QString& cell = ctx.cells[c.cell];
    if (!row.employee.keysAndLinks || !row.employee.complete ||
        ((u.*c.key).isEmpty() && cell.isEmpty()))
        return StepOutcome::nothing();
    return assignKey(ctx,
                     {u.*c.key,
                      {},
                      QString::number(slot),
                      u.*c.comment,
                      DB::NormalizeDate(u.*c.start, u.DateFormat),
                      DB::NormalizeDate(u.*c.end, u.DateFormat)},
                     slot, o.ReasignKey, row.employee.unknown, cell, o.*c.format);
}

} // namespace

StepOutcome key1(ImportContext& ctx, RowState& row) {
    return slotKey(ctx, row, 1,
                   {&DB::TUserData::key, &DB::TUserData::KeyComment, &DB::TUserData::KeyStart,
                    &DB::TUserData::KeyEnd, FieldCatalogue::Key1, &Options::key1Format});
}

StepOutcome key2(ImportContext& ctx, RowState& row) {
    return slotKey(ctx, row, 2,
                   {&DB::TUserData::key2, &DB::TUserData::Key2Comment, &DB::TUserData::Key2Start,
                    &DB::TUserData::Key2End, FieldCatalogue::Key2, &Options::key2Format});
}

StepOutcome scheduleLink(ImportContext& ctx, RowState& row) {
    if (!row.employee.keysAndLinks)
        return StepOutcome::nothing();
    DB::Connection& db = ctx.ws.db;
    return addLink(ctx, RunAnswers::Link::WorkSchedule, ctx.record.SchedulesId, row.employee.fresh,
                   [&db](const QString& e, const QString& t, bool checked) {
                       return DB::InsertWorkScheduleLink(db, e, t, checked);
                   });
}

StepOutcome accessLevelLink(ImportContext& ctx, RowState& row) {
    const DB::TUserData& u = ctx.record;
    const bool inherited = !(u.AcsLevelInd >= 0 && !u.AcsLevelId.isEmpty());
    if (!row.employee.keysAndLinks || inherited)
        return StepOutcome::nothing();
    DB::Connection& db = ctx.ws.db;
    return addLink(ctx, RunAnswers::Link::AccessLevel, u.AcsLevelId, row.employee.fresh,
                   [&db](const QString& e, const QString& t, bool checked) {
                       return DB::InsertAccessLevelLink(db, e, t, checked);
                   });
}

StepOutcome serviceKey(ImportContext& ctx, RowState& row) {
    if (!row.employee.keysAndLinks || !ctx.ws.options.KeyFromApi || ctx.record.key.isEmpty())
        return StepOutcome::nothing();
    return assignKeyThroughService(ctx);
}

StepOutcome countCreated(ImportContext&, RowState& row) {
    if (!row.employee.keysAndLinks || row.employee.existing)
        return StepOutcome::nothing();
    ++row.report.counted.created;
    return StepOutcome::done();
}

StepOutcome reportMessages(ImportContext& ctx, RowState& row) {
    const DB::TUserData& u = ctx.record;
    const NameValueList& paths = ctx.ws.db.lists().GroupPathsById;
    if (row.employee.groupMoved)
        row.report.log(ctx.fullName() + u" - сотрудник перемещен из "_s +
                       paths.valueOr(u.OldGroupid) + u" в "_s + paths.valueOr(u.Groupid));
    if (row.employee.byNumber)
        row.report.log(ctx.fullName() % u" - табельный существует, сотрудник не создан"_s);
    return StepOutcome::nothing();
}

} // namespace ImportEmployees
