#include "import/Employees.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/Utilities.h"
#include "import/ImportContext.h"
#include "import/RowErrors.h"
#include "import/RowReader.h"
#include "service/SecurityHeader.h"
#include "service/ServiceError.h"
#include "workspace/Workspace.h"

#include <algorithm>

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
        ctx.refuseRow(u"Ошибка присвоения ключа для сотрудника "_s + ctx.fullName());
    }
}

} // namespace

namespace {

// More than one live employee holds the number: the row creates and changes nobody.
bool heldBySeveral(ImportContext& ctx, const QString& number, qsizetype holders) {
    if (holders < 2)
        return false;
    ctx.refuseRow(u"Табельный номер "_s + number + u" принадлежит нескольким сотрудникам ("_s +
                  QString::number(holders) + u"), строка пропущена"_s);
    ctx.criticalError = true;
    ctx.rowSkipped = true;
    return true;
}

// "Ключ K принадлежит сотруднику …, ключ не назначен": the holder by name and number. Key 1
// of a run that also assigns it through the service is forced there, so it is not refused.
void refuseHeldKey(ImportContext& ctx, const QString& number, const QString& holderId, int slot) {
    if (slot == 1 && ctx.ws.options.KeyFromApi)
        return;
    DB::TUserData holder;
    QString who = holderId;
    if (DB::LoadEmployeeById(ctx.ws.db, holderId, &holder) > 0) {
        who = (holder.LASTNAME + u' ' + holder.FIRSTNAME + u' ' + holder.MIDDLENAME).simplified();
        if (!holder.TabNumber.isEmpty())
            who += u" (таб. "_s + holder.TabNumber + u')';
    }
    ctx.refuseRow(u"Ключ "_s + number + u" принадлежит сотруднику "_s + who +
                  u", ключ не назначен"_s);
}

// The key of slot `slot` from the row (`cell` as written, `format` its selector), written
// only where the answers say the key write would change something; `unknown` for an
// employee another writer created during the run, whose keys the run has not read: the
// single write of the key then checks them itself.
void assignKey(ImportContext& ctx, const DB::TKeyData& row, int slot, bool reassign, bool unknown,
               const QString& cell, const Selector& format) {
    DB::Connection& db = ctx.ws.db;
    RunAnswers& answers = *ctx.answers;
    const QString employeeId = DB::bracedId(ctx.record.Sid);
    const QString number = DB::NormalizeKeyNumber(row.key);
    if (number.isEmpty()) {
        const QString code = RowReader::trim(cell);
        if (!code.isEmpty() && code != u"Не назначен"_s)
            ctx.refuseRow(u"Ключ «"_s + code + u"» не соответствует формату «"_s + format.text() +
                          u"», ключ не назначен"_s);
        return;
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
                    return;
                if (other.isEmpty() || r.employeeId < other)
                    other = r.employeeId;
            }
            refuseHeldKey(ctx, number, other, slot);
            return;
        }
        // Reassigning deletes every assignment row of the key and writes both rows afresh:
        // nothing changes only for the one row of this employee and slot, with this key row.
        const bool same = rows.size() == 1 && rows.first().employeeId == employeeId &&
                          rows.first().slot == slot && stored &&
                          DB::SameKeyRow(*stored, DB::KeyRowOf(number, key, key.KeyInd));
        if (same)
            return;
    }
    if (!unknown && inForce == 0 && !stored) {
        DB::KeyWritten written;
        const std::optional<bool> inserted =
            DB::InsertKeyAndAssignment(db, employeeId, key, &written);
        if (!inserted)
            return;
        if (*inserted) {
            answers.keyWritten(written);
            return;
        }
    }
    // Held or stored already, or stored by another writer since the run started: the whole
    // replacement, as a single write of the key does.
    const std::optional<DB::KeyWritten> written =
        DB::AssignKeyDirect(db, employeeId, key, reassign);
    if (!written)
        return;
    answers.keyWritten(*written);
    if (!written->written && !written->heldBy.isEmpty() && written->heldBy != employeeId)
        refuseHeldKey(ctx, number, written->heldBy, slot);
}

// A link of the employee, added unless the answers say it is there; `fresh` for an employee
// this run created, which has none to look for.
template <class Insert>
void addLink(ImportContext& ctx, RunAnswers::Link kind, const QString& targetId, bool fresh,
             Insert insert) {
    const QString& employeeId = ctx.record.Sid;
    if (employeeId.isEmpty() || targetId.isEmpty())
        return;
    if (!fresh && ctx.answers->hasLink(kind, employeeId, targetId).value_or(false))
        return;
    // False: the link was there already (another writer's); either way it is there now.
    if (insert(employeeId, targetId, !fresh))
        ctx.answers->linkAdded(kind, employeeId, targetId);
}

// The run synchronises the employees its rows find by personnel number.
bool synchronises(const ImportContext& ctx) {
    const Options& o = ctx.ws.options;
    return (o.SyncEmpGenData || o.SyncEmpCom || o.SyncEmpPos || o.SyncEmpGroup) &&
           ctx.tabColumn() && !ctx.ws.state.LvkMode;
}

// A text as UpdateEmployee stores it: empty is NULL, or empty text where `emptyText`.
DB::StoredText asWritten(const QString& value, bool emptyText = false) {
    return value.isEmpty() && !emptyText ? std::nullopt : DB::StoredText(value);
}

} // namespace

void synchronise(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const Options& o = ws.options;
    if (!synchronises(ctx))
        return;
    DB::TUserData& u = ctx.record;
    const QString number = DB::NormalizeTableNumber(u.TabNumber);
    const QList<DB::EmployeeEntry> found = ctx.answers->employeesWithNumber(number);
    if (heldBySeveral(ctx, number, found.size()))
        return;
    if (found.size() == 1) {
        DB::EmployeeEntry e = found.first();
        u.Sid = e.id;
        u.TabNumber = number;
        u.OldGroupid = e.groupId;
        u.Adress = e.registrationAddress;
        u.ExsistingUser = true;
        DB::EmployeeChanges changes;
        const bool names = o.SyncEmpGenData && !(u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() &&
                                                 u.MIDDLENAME.isEmpty());
        // Without a name nothing else is synchronised either, as the single update does.
        // A column is written when the value the update stores differs from the stored
        // one, NULL and '' told apart.
        if (names || !o.SyncEmpGenData) {
            changes.names = names && (asWritten(u.LASTNAME, true) != e.lastName ||
                                      asWritten(u.FIRSTNAME) != e.firstName ||
                                      asWritten(u.MIDDLENAME) != e.middleName);
            changes.comment = o.SyncEmpCom && asWritten(u.EmpComment) != e.comment;
            changes.position = o.SyncEmpPos && DB::TextDiffers(u.PositionId, e.positionId);
            changes.group = o.SyncEmpGroup && !u.Groupid.isEmpty() && u.Groupid != u.OldGroupid;
            if (DB::UpdateEmployeeColumns(ws.db, u, changes)) {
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
                    u.NeedSyncGroup = true;
                }
                ctx.answers->employeeUpdated(number, e);
            }
            // Counted as every existing employee that the options synchronise, changed or not.
            if (names || o.SyncEmpCom || o.SyncEmpPos || changes.group)
                ++ctx.counters.synchronised;
        }
    }
    if (!u.Sid.isEmpty() && (!u.KeyStart.isEmpty() || !u.KeyEnd.isEmpty())) {
        // The period follows the employee's own key in slot 1, where there is one.
        const QString key = ctx.answers->keyOf(u.Sid, 1);
        const std::optional<DB::StoredKeyRow> stored = ctx.answers->storedKey(key);
        const QString start = DB::NormalizeDate(u.KeyStart, u.DateFormat);
        const QString end = DB::NormalizeDate(u.KeyEnd, u.DateFormat);
        if (!key.isEmpty() && stored &&
            ((!start.isEmpty() && DB::StoredText(start) != stored->start) ||
             (!end.isEmpty() && DB::StoredText(end) != stored->end))) {
            DB::UpdateKeyPeriod(ws.db, key, u.KeyStart, u.KeyEnd, u.DateFormat);
            ctx.answers->keyPeriodSet(key, start, end);
        }
    }
}

void createOrRecognise(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const Options& o = ws.options;
    DB::Connection& db = ws.db;
    DB::TUserData& u = ctx.record;
    RunAnswers& answers = *ctx.answers;
    const bool accessLevelsInherited = !(u.AcsLevelInd >= 0 && !u.AcsLevelId.isEmpty());
    const bool schedulesInherited = u.SchedulesId.isEmpty();

    u.TabNumber = DB::NormalizeTableNumber(u.TabNumber);
    if (o.DotCreateEmpErrTab && u.TabNumber.isEmpty())
        return;
    const bool byNumber = ctx.tabColumn() && !u.TabNumber.isEmpty();
    if (byNumber) {
        const QList<DB::EmployeeEntry> found = answers.employeesWithNumber(u.TabNumber);
        if (heldBySeveral(ctx, u.TabNumber, found.size()))
            return;
        if (found.size() == 1) {
            u.ExsistingUser = true;
            u.ExsistingTab = true;
            u.Sid = found.first().id;
        }
    }
    const bool complete = !u.Groupid.isEmpty() && !(u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() &&
                                                    u.MIDDLENAME.isEmpty());
    bool fresh = false;   // created by this row: no links to look for
    bool unknown = false; // created by another writer since the run started
    if (complete && !u.ExsistingUser) {
        if (!byNumber) {
            DB::InsertEmployee(db, u,
                               {.requireTabNumber = o.DotCreateEmpErrTab,
                                .reassignKeys = o.ReasignKey,
                                .accessLevelsInherited = accessLevelsInherited,
                                .workSchedulesInherited = schedulesInherited,
                                .skipKeys = true});
            fresh = !u.Sid.isEmpty();
        } else {
            const std::optional<bool> inserted = DB::InsertEmployeeIfNumberAbsent(
                db, u, false, accessLevelsInherited, schedulesInherited);
            if (!inserted)
                return;
            if (*inserted) {
                fresh = true;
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
                    return;
                answers.employeesRead(u.TabNumber, holders);
                if (synchronises(ctx)) {
                    synchronise(ctx);
                    return;
                }
                if (heldBySeveral(ctx, u.TabNumber, holders.size()))
                    return;
                u.Sid = holders.first().id;
                u.ExsistingUser = true;
                u.ExsistingTab = true;
                unknown = true;
            }
        }
    }
    if (u.Sid.isEmpty())
        return;
    if (complete) {
        if (!u.key.isEmpty() || !ctx.cells[FieldCatalogue::Key1].isEmpty())
            assignKey(ctx,
                      {u.key,
                       {},
                       u"1"_s,
                       u.KeyComment,
                       DB::NormalizeDate(u.KeyStart, u.DateFormat),
                       DB::NormalizeDate(u.KeyEnd, u.DateFormat)},
                      1, o.ReasignKey, unknown, ctx.cells[FieldCatalogue::Key1], o.key1Format);
        if (!u.key2.isEmpty() || !ctx.cells[FieldCatalogue::Key2].isEmpty())
            assignKey(ctx,
                      {u.key2,
                       {},
                       u"2"_s,
                       u.Key2Comment,
                       DB::NormalizeDate(u.Key2Start, u.DateFormat),
                       DB::NormalizeDate(u.Key2End, u.DateFormat)},
                      2, o.ReasignKey, unknown, ctx.cells[FieldCatalogue::Key2], o.key2Format);
    }
    addLink(ctx, RunAnswers::Link::WorkSchedule, u.SchedulesId, fresh,
            [&db](const QString& e, const QString& t, bool checked) {
                return DB::InsertWorkScheduleLink(db, e, t, checked);
            });
    if (!accessLevelsInherited)
        addLink(ctx, RunAnswers::Link::AccessLevel, u.AcsLevelId, fresh,
                [&db](const QString& e, const QString& t, bool checked) {
                    return DB::InsertAccessLevelLink(db, e, t, checked);
                });
    if (o.KeyFromApi && !u.key.isEmpty())
        assignKeyThroughService(ctx);
    if (!u.ExsistingUser)
        ++ctx.counters.created;
}

void reportMessages(ImportContext& ctx) {
    const DB::TUserData& u = ctx.record;
    const NameValueList& paths = ctx.ws.db.lists().GroupPathsById;
    if (u.NeedSyncGroup)
        ctx.ws.log.add(ctx.fullName() + u" - сотрудник перемещен из "_s +
                       paths.valueOr(u.OldGroupid) + u" в "_s + paths.valueOr(u.Groupid));
    if (u.ExsistingTab)
        ctx.ws.log.add(ctx.fullName() + u" - табельный существует, сотрудник не создан"_s);
}

} // namespace ImportEmployees
