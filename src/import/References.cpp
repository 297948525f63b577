#include "import/References.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Groups.h"
#include "KordonixDB/References.h"
#include "import/ImportContext.h"
#include "import/RowStep.h"
#include "shell/Clock.h"
#include "shell/LocalFormats.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace ImportReferences {

namespace {

const QString kNotAssigned = u"0"_s; // "-- Не назначенна --"
const QString kCreateNew = u"1"_s;   // "-- Создать новую --"

// A root group "Импорт " + now, for the run.
DB::WriteResult<QString> createImportGroup(ImportContext& ctx, QString* name = nullptr) {
    const QString n = u"Импорт "_s + LocalFormats::dateTime(Clock::now());
    if (name)
        *name = n;
    return DB::InsertEmployeeGroup(ctx.ws.db, n, QString(), QString(), true);
}

// A list the rows look names up in: one that cannot be read fails the run once its
// preparation is over (its rows would create duplicates); a lock wait ends it at once.
void loadList(DB::Connection& db, int (*load)(DB::Connection&)) {
    try {
        load(db);
    } catch (const DB::DatabaseError& e) {
        if (e.busy())
            throw;
        db.noteFailure(e.routine(), e.text());
    }
}

void chooseRootGroup(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    Selector& selector = ws.options.ParentGr;
    const QString value = selector.hasSelection() ? selector.value() : QString();
    if (value.isEmpty() || value == kNotAssigned) {
        ws.state.stored.ParentGr.clear();
    } else if (value == kCreateNew) {
        QString name;
        const DB::WriteResult<QString> created = createImportGroup(ctx, &name);
        endPreparationIfBusy(created);
        const QString id = *created;
        ws.state.stored.ParentGr = id;
        ctx.importGroupId = id;
        if (!id.isEmpty()) {
            ws.state.RootGroupCreated = true;
            selector.add(name, id);
            selector.current = int(selector.entries.size()) - 1;
            ws.window().refreshFromCore();
        }
    } else {
        ws.state.stored.ParentGr = value;
        ctx.importGroupId = value;
    }
}

// The trimmed name looked up in `ids`, created once per run when missing (a failed
// creation is remembered as an empty id and not tried again); `id` gets it. A lock wait
// of the creation stops the run.
template <class Create>
std::optional<StepOutcome> resolveName(const QString& cell, NameValueList& ids, QString& id,
                                       Create create) {
    const QString name = RowReader::trim(cell);
    id.clear();
    if (name.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> known = ids.value(name)) {
        id = *known;
        return std::nullopt;
    }
    const DB::WriteResult<QString> created = create(name);
    if (auto stop = StepOutcome::of(created))
        return stop;
    ids.add(name, *created);
    id = *created;
    return std::nullopt;
}

} // namespace

void prepare(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    DB::Connection& db = ws.db;
    const DB::TUserData& u = ctx.record;
    chooseRootGroup(ctx);
    ctx.rootPath.clear();
    if (ctx.sapColumns()) {
        DB::LoadSapGroupMap(db);
        return;
    }
    DB::LoadGroupPathMap(db);
    if (!ws.state.stored.ParentGr.isEmpty())
        ctx.rootPath = db.lists().GroupPathsById.valueOr(ws.state.stored.ParentGr);
    loadList(db, DB::LoadPositionList);
    if ((u.SchedulesInd >= 0 || u.AcsLevelInd >= 0) && !db.linkColumnsProblem().isEmpty())
        ws.log.add(u"Столбцы таблиц связей не прочитаны ("_s + db.linkColumnsProblem() +
                   u"), связи добавляются без проверки на повтор"_s);
    if (u.SchedulesInd >= 0)
        loadList(db, DB::LoadWorkScheduleList);
    if (u.AcsLevelInd >= 0)
        loadList(db, DB::LoadAccessLevelMap);
}

StepOutcome resolveRow(ImportContext& ctx, RowState&) {
    DB::Connection& db = ctx.ws.db;
    DB::LookupLists& lists = db.lists();
    DB::TUserData& u = ctx.record;

    if (u.SchedulesInd >= 0)
        if (auto stop = resolveName(
                ctx.cells[FieldCatalogue::WorkSchedule], lists.WorkScheduleIds, u.SchedulesId,
                [&db](const QString& n) { return DB::InsertWorkScheduleIfAbsent(db, n); }))
            return *stop;
    if (u.AcsLevelInd >= 0)
        if (auto stop = resolveName(
                ctx.cells[FieldCatalogue::AccessLevel], lists.AccessLevelIds, u.AcsLevelId,
                [&db](const QString& n) { return DB::InsertAccessLevelIfAbsent(db, n); }))
            return *stop;
    if (u.PositionInd >= 0)
        if (auto stop =
                resolveName(ctx.cells[FieldCatalogue::Position], lists.PositionIds, u.PositionId,
                            [&db](const QString& n) { return DB::InsertPositionIfAbsent(db, n); }))
            return *stop;

    if (u.GroupInd >= 0) {
        QString text = RowReader::trim(ctx.cells[FieldCatalogue::GroupPath]);
        if (text.endsWith(u'&'))
            text.chop(1);
        if (!text.isEmpty()) {
            const QString path = ctx.rootPath.isEmpty() ? text : ctx.rootPath + u'&' + text;
            std::optional<QString> group = lists.GroupIdsByPath.value(path);
            if (!group) {
                if (auto stop = StepOutcome::of(DB::EnsureGroupPath(db, path, u"&"_s)))
                    return *stop;
                group = lists.GroupIdsByPath.value(path);
            }
            u.Groupid = group.value_or(QString());
        }
    }

    if (!u.Groupid.isEmpty())
        return StepOutcome::done();
    if (!ctx.importGroupId.isEmpty()) {
        u.Groupid = ctx.importGroupId;
    } else if (!u.LASTNAME.isEmpty() || !u.FIRSTNAME.isEmpty() || !u.MIDDLENAME.isEmpty()) {
        QString name;
        const DB::WriteResult<QString> created = createImportGroup(ctx, &name);
        if (auto stop = StepOutcome::of(created))
            return *stop;
        ctx.importGroupId = *created;
        u.Groupid = ctx.importGroupId;
        if (!ctx.preview) {
            DB::LoadGroupPathMap(db);
        } else if (!u.Groupid.isEmpty()) {
            // A preview's groups are not in the database: a reload would lose them.
            lists.GroupIdsByPath.add(name, u.Groupid);
            lists.GroupPathsById.add(u.Groupid, name);
        }
    }
    return StepOutcome::done();
}

bool isSapRow(const ImportContext& ctx) {
    // The cells are tested as read, so one holding just blanks passes here; moveSapGroup decides
    // on the normalised text.
    return !ctx.vehicleRun() && ctx.sapColumns() &&
           !ctx.cells[FieldCatalogue::SapGroupId].isEmpty() &&
           !ctx.cells[FieldCatalogue::SapParentGroupId].isEmpty();
}

StepOutcome moveSapGroup(ImportContext& ctx, RowState&) {
    DB::Connection& db = ctx.ws.db;
    const DB::LookupLists& lists = db.lists();
    const QString sap = DB::NormalizeDecimalText(ctx.cells[FieldCatalogue::SapGroupId]);
    const QString parentSap = DB::NormalizeDecimalText(ctx.cells[FieldCatalogue::SapParentGroupId]);
    const QString group = sap.isEmpty() ? QString() : lists.SapGroupIds.valueOr(sap);
    const QString parent = parentSap.isEmpty() ? QString() : lists.SapGroupIds.valueOr(parentSap);
    const QString current = group.isEmpty() ? QString() : lists.SapGroupParents.valueOr(group);
    if (current == parent)
        return StepOutcome::nothing();
    // A move that failed ends the row: the group's inheritance stays as it was.
    const DB::WriteResult<bool> moved = DB::SetGroupParent(db, group, parent);
    if (auto stop = StepOutcome::of(moved))
        return *stop;
    if (moved.failed())
        return StepOutcome::nothing().endingRow();
    if (!parent.isEmpty()) {
        DB::GroupInheritanceReset reset;
        reset.deleteWorkSchedules = true;
        reset.deleteWorkZones = true;
        reset.inheritWorkSchedules = true;
        reset.inheritWorkZones = true;
        if (auto stop = StepOutcome::of(DB::ResetGroupInheritance(db, group, reset)))
            return *stop;
    }
    return StepOutcome::done();
}

} // namespace ImportReferences
