/*
 * Resolves the employee of one row: finds it by personnel number, updates what differs, or creates
 * it and gives it keys, a work schedule and an access level. The row pipeline calls synchronise
 * first, createOrRecognise while the record still has no Sid, and reportMessages last. They pass
 * results on through ctx.record (Sid and the flags) and compare with ctx.lookups instead of
 * querying for each row, so what a row writes has to be put into the lookups for later rows. A
 * personnel number with several holders sets rowSkipped, which ends the row's pipeline.
 */
#include "import/Employees.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/Utilities.h"
#include "import/ImportContext.h"
#include "import/RowErrors.h"
#include "service/SecurityHeader.h"
#include "service/ServiceError.h"
#include "workspace/Workspace.h"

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
void assignKeyThroughService(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const DB::TUserData& u = ctx.record;
    bool decimal = false;
    // Reads the key as the row gave it, not the normalised number that assignKey writes. The error
    // is thrown outside the try below, so it leaves this function and ends the row.
    const qint64 number = u.key.toLongLong(&decimal);
    if (!decimal) // the row fails: an unexpected error, not a refused assignment
        throw KeyNumberError(u"key number is not a decimal number"_s);

    AcsKeySaveData data;
    data.setInt(u"KeyNumber"_s, number);
    setKeyDate(data, u"StartDate"_s, u.KeyStart, u.DateFormat);
    setKeyDate(data, u"EndDate"_s, u.KeyEnd, u.DateFormat);
    try {
        // A closed service throws inside the try on purpose: it ends in the same refusal line as a
        // failed call.
        if (!ws.service.isOpen())
            throw ServiceError(kServiceFailureText);
        ws.service.header().refresh();
        ws.service.attachToConfiguration();
        ws.service.configuration().ForceAssignAcsKeyForEmployee(u.Sid, 1, &data, false);
    } catch (const ServiceError&) {
        // Refusing does not set rowSkipped: the row gets its reason for the failed-rows file, yet
        // its later steps still run.
        ctx.refuseRow(u"Ошибка присвоения ключа для сотрудника "_s + ctx.fullName());
    }
}

} // namespace

namespace {

// More than one live employee holds the number: the row creates and changes nobody.
bool heldBySeveral(ImportContext& ctx, const QString& number, qsizetype holders) {
    if (holders < 2)
        return false;
    ctx.ws.log.add(u"Табельный номер "_s + number + u" принадлежит нескольким сотрудникам ("_s +
                   QString::number(holders) + u"), строка пропущена"_s);
    // criticalError keeps LastUpdate and the data file as they were, so a scheduled run can take
    // the file again; rowSkipped stops the later steps of this row.
    ctx.criticalError = true;
    ctx.rowSkipped = true;
    return true;
}

// The key of slot `slot` from the row, written only where the run's lookups say it differs;
// `unknown` for an employee another writer created during the run, whose keys the run has
// not read: the single write of the key then checks them itself.
void assignKey(ImportContext& ctx, const DB::TKeyData& row, int slot, bool reassign, bool unknown) {
    DB::Connection& db = ctx.ws.db;
    EmployeeLookups& l = ctx.lookups;
    const QString& employeeId = ctx.record.Sid;
    const QString number = DB::NormalizeKeyNumber(row.key);
    if (number.isEmpty())
        return;
    DB::TKeyData key = row;
    key.key = number;
    key.KeyInd = QString::number(slot);
    // Compared as text with what is stored, so the caller has to pass dates already normalised.
    const EmployeeLookups::StoredKey stored{key.KeyComment, key.StartDate, key.EndDate};
    const auto holder = l.keyHolders.constFind(number);
    if (holder != l.keyHolders.cend()) {
        const auto now = l.storedKeys.constFind(number);
        // The same key means the same employee, slot, comment and period. A key held in slot 1
        // that the row puts in slot 2 differs, and is rewritten only with `reassign`. Without it a
        // held key stays untouched, even if its holder is this employee and only the comment
        // changed.
        const bool same = !DB::TextDiffers(holder->employeeId, employeeId) &&
                          holder->slot == slot && now != l.storedKeys.cend() &&
                          now->comment == stored.comment && now->start == stored.start &&
                          now->end == stored.end;
        if (same || !reassign)
            return;
    }
    // Three outcomes: true when the plain insert did the work, false when the replacement below
    // has to, and no value when the insert failed, which ends here without noting the key. It
    // starts as false so that skipping the insert leads to the replacement.
    std::optional<bool> inserted = false;
    if (!unknown && holder == l.keyHolders.cend() && !l.storedKeys.contains(number)) {
        inserted = DB::InsertKeyAndAssignment(db, employeeId, key);
        if (!inserted)
            return;
    }
    // Held or stored already, or stored by another writer since the run started: the whole
    // replacement, as a single write of the key does.
    if (!*inserted)
        DB::AssignKeyDirect(db, employeeId, key, reassign);
    l.noteKey(number, employeeId, slot, stored);
}

// A link of the employee, added unless the run knows it is there; `fresh` for an employee
// this run created, which has none to look for.
template <class Insert>
void addLink(ImportContext& ctx, bool known, QSet<QString>& links, const QString& targetId,
             bool fresh, Insert insert) {
    const QString& employeeId = ctx.record.Sid;
    if (employeeId.isEmpty() || targetId.isEmpty())
        return;
    const QString pair = DB::LinkPair(employeeId, targetId);
    // With `known` false the link table could not be read, so the set proves nothing and the
    // insert is tried anyway.
    if (known && links.contains(pair))
        return;
    // The third argument asks the insert to check for an existing link, which a fresh employee
    // does not need. The pair is remembered only if the insert reports success.
    if (insert(employeeId, targetId, !fresh))
        links.insert(pair);
}

// The run synchronises the employees its rows find by personnel number.
bool synchronises(const ImportContext& ctx) {
    // One of the four options is enough, but the number column must be mapped, and base-station
    // mode never synchronises.
    const Options& o = ctx.ws.options;
    return (o.SyncEmpGenData || o.SyncEmpCom || o.SyncEmpPos || o.SyncEmpGroup) &&
           ctx.tabColumn() && !ctx.ws.state.LvkMode;
}

} // namespace

// Only a number with exactly one holder is updated. That sets Sid, so the pipeline then passes
// over createOrRecognise, and the row's new keys and links are not assigned. createOrRecognise
// also calls this when another writer has created the employee in the meantime.
void synchronise(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const Options& o = ws.options;
    if (!synchronises(ctx))
        return;
    DB::TUserData& u = ctx.record;
    const QString number = DB::NormalizeTableNumber(u.TabNumber);
    auto found = number.isEmpty() ? ctx.lookups.employeesByNumber.end()
                                  : ctx.lookups.employeesByNumber.find(number);
    if (found != ctx.lookups.employeesByNumber.end() && heldBySeveral(ctx, number, found->size()))
        return;
    if (found != ctx.lookups.employeesByNumber.end() && found->size() == 1) {
        // A reference into the lookups, not a copy: the assignments after the update let a later
        // row with this number compare with the new values.
        DB::EmployeeEntry& e = found->first();
        u.Sid = e.id;
        u.TabNumber = number;
        u.OldGroupid = e.groupId;
        u.Adress = e.registrationAddress;
        u.ExsistingUser = true;
        DB::EmployeeChanges changes;
        // One filled name part is enough. With SyncEmpGenData on and all three empty, the block
        // below is skipped, comment, position and group included; with it off, those three are
        // still compared.
        const bool names = o.SyncEmpGenData && !(u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() &&
                                                 u.MIDDLENAME.isEmpty());
        // Without a name nothing else is synchronised either, as the single update does.
        if (names || !o.SyncEmpGenData) {
            // Empty parts are compared too: a row with a last name but no middle name counts as a
            // change if a middle name is stored.
            changes.names = names && (u.LASTNAME != e.lastName || u.FIRSTNAME != e.firstName ||
                                      u.MIDDLENAME != e.middleName);
            changes.comment = o.SyncEmpCom && u.EmpComment != e.comment;
            changes.position = o.SyncEmpPos && DB::TextDiffers(u.PositionId, e.positionId);
            // An empty group in the row means no move, not removal from the group.
            changes.group = o.SyncEmpGroup && !u.Groupid.isEmpty() && u.Groupid != u.OldGroupid;
            // The lookups change only after a successful update; otherwise later rows still
            // compare with the old values.
            if (DB::UpdateEmployeeColumns(ws.db, u, changes)) {
                if (changes.names)
                    e.lastName = u.LASTNAME, e.firstName = u.FIRSTNAME, e.middleName = u.MIDDLENAME;
                if (changes.comment)
                    e.comment = u.EmpComment;
                if (changes.position)
                    e.positionId = u.PositionId;
                if (changes.group) {
                    e.groupId = u.Groupid;
                    // Makes reportMessages log the move, with OldGroupid as its origin.
                    u.NeedSyncGroup = true;
                }
            }
            // Counted as every existing employee that the options synchronise, changed or not.
            if (names || o.SyncEmpCom || o.SyncEmpPos || changes.group)
                ++ctx.counters.synchronised;
        }
    }
    // Needs only an employee and a date in the row, whatever fields were synchronised above. It
    // concerns the key already in slot 1, not the key number in the row.
    if (!u.Sid.isEmpty() && (!u.KeyStart.isEmpty() || !u.KeyEnd.isEmpty())) {
        const QString key = ctx.lookups.keyOf(u.Sid, 1);
        const auto stored = ctx.lookups.storedKeys.find(key);
        const QString start = DB::NormalizeDate(u.KeyStart, u.DateFormat);
        const QString end = DB::NormalizeDate(u.KeyEnd, u.DateFormat);
        // A date that is empty after normalising is not compared and does not replace the
        // remembered one, so a row with only a start date is judged by its start alone.
        if (!key.isEmpty() && stored != ctx.lookups.storedKeys.end() &&
            ((!start.isEmpty() && start != stored->start) ||
             (!end.isEmpty() && end != stored->end))) {
            DB::UpdateKeyPeriod(ws.db, key, u.KeyStart, u.KeyEnd, u.DateFormat);
            if (!start.isEmpty())
                stored->start = start;
            if (!end.isEmpty())
                stored->end = end;
        }
    }
}

// Works in a fixed order: find or insert the employee, then keys, links and the service call,
// since all of these need Sid. A return before that leaves Sid empty or rowSkipped set, except
// after synchronise has taken over the row.
void createOrRecognise(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const Options& o = ws.options;
    DB::Connection& db = ws.db;
    DB::TUserData& u = ctx.record;
    EmployeeLookups& l = ctx.lookups;
    // The level is the employee's own only if its column is mapped and an id was resolved;
    // otherwise it is inherited.
    const bool accessLevelsInherited = !(u.AcsLevelInd >= 0 && !u.AcsLevelId.isEmpty());
    const bool schedulesInherited = u.SchedulesId.isEmpty();

    // Written back to the record, because the lookups below are keyed by the normalised number.
    u.TabNumber = DB::NormalizeTableNumber(u.TabNumber);
    if (o.DotCreateEmpErrTab && u.TabNumber.isEmpty())
        return;
    const bool byNumber = ctx.tabColumn() && !u.TabNumber.isEmpty();
    if (byNumber) {
        const auto found = l.employeesByNumber.constFind(u.TabNumber);
        if (found != l.employeesByNumber.cend() && heldBySeveral(ctx, u.TabNumber, found->size()))
            return;
        if (found != l.employeesByNumber.cend() && found->size() == 1) {
            // ExsistingUser prevents the insert and the created count; ExsistingTab makes
            // reportMessages say that the number exists.
            u.ExsistingUser = true;
            u.ExsistingTab = true;
            u.Sid = found->first().id;
        }
    }
    // A group and one name part are enough. A recognised employee whose row lacks them gets no
    // keys from assignKey, but still gets the links.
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
            // No value means the insert failed, true that the employee was created, false that the
            // number is already held in the database.
            const std::optional<bool> inserted = DB::InsertEmployeeIfNumberAbsent(
                db, u, false, accessLevelsInherited, schedulesInherited);
            if (!inserted)
                return;
            if (*inserted) {
                fresh = true;
                // Without this entry a second row with the same number would not be recognised
                // from the lookups.
                l.employeesByNumber[u.TabNumber].append({u.Sid, u.FIRSTNAME, u.MIDDLENAME,
                                                         u.LASTNAME, u.EmpComment, u.PositionId,
                                                         u.Groupid, QString()});
            } else {
                // Another writer created it since the run started: from here the row goes on
                // as a recognised one, synchronised too when the options say so.
                const QList<DB::EmployeeEntry> holders =
                    DB::LoadLiveEmployeesWithTableNumber(db, u.TabNumber);
                if (holders.isEmpty())
                    return;
                // Must come before synchronise, which searches the lookups by this number and
                // would otherwise find nobody again.
                l.employeesByNumber[u.TabNumber] = holders;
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
        // Dates are normalised here so that assignKey can compare them with the stored ones.
        if (!u.key.isEmpty())
            assignKey(ctx,
                      {u.key,
                       {},
                       u"1"_s,
                       u.KeyComment,
                       DB::NormalizeDate(u.KeyStart, u.DateFormat),
                       DB::NormalizeDate(u.KeyEnd, u.DateFormat)},
                      1, o.ReasignKey, unknown);
        if (!u.key2.isEmpty())
            assignKey(ctx,
                      {u.key2,
                       {},
                       u"2"_s,
                       u.Key2Comment,
                       DB::NormalizeDate(u.Key2Start, u.DateFormat),
                       DB::NormalizeDate(u.Key2End, u.DateFormat)},
                      2, o.ReasignKey, unknown);
    }
    addLink(ctx, l.schedulesKnown, l.scheduleLinks, u.SchedulesId, fresh,
            [&db](const QString& e, const QString& t, bool checked) {
                return DB::InsertWorkScheduleLink(db, e, t, checked);
            });
    if (!accessLevelsInherited)
        addLink(ctx, l.levelsKnown, l.levelLinks, u.AcsLevelId, fresh,
                [&db](const QString& e, const QString& t, bool checked) {
                    return DB::InsertAccessLevelLink(db, e, t, checked);
                });
    // Comes after the SQL assignment and for key 1 only. A service error becomes a refusal, so a
    // new employee is still counted below.
    if (o.KeyFromApi && !u.key.isEmpty())
        assignKeyThroughService(ctx);
    if (!u.ExsistingUser)
        ++ctx.counters.created;
}

// The two lines come from different steps: synchronise sets NeedSyncGroup, createOrRecognise sets
// ExsistingTab. A merely synchronised employee is therefore not reported as existing.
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
