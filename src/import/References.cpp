/*
 * Turns the group, position, schedule and access level texts of a row into database ids, and
 * regroups SAP rows. prepare has to run first: it settles the root group and loads the lists that
 * resolveRow searches and extends, or just the SAP map that moveSapGroup needs. Ids created for
 * one row go into the connection's lists, so later rows find them there. ctx.importGroupId carries
 * the default group from row to row, and ctx.rootPath is put before each group path.
 */
#include "import/References.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Groups.h"
#include "KordonixDB/References.h"
#include "import/ImportContext.h"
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
QString createImportGroup(ImportContext& ctx, QString* name = nullptr) {
    const QString n = u"Импорт "_s + LocalFormats::dateTime(Clock::now());
    // The caller gets the exact text used, since a second reading of the clock could give another
    // name.
    if (name)
        *name = n;
    return DB::InsertEmployeeGroup(ctx.ws.db, n, QString(), QString(), true);
}

// Settles the parent group from the selector. With nothing chosen, ParentGr is cleared and
// ctx.importGroupId is left alone, so while that is empty resolveRow creates a group at the first
// row that needs one.
void chooseRootGroup(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    Selector& selector = ws.options.ParentGr;
    const QString value = selector.hasSelection() ? selector.value() : QString();
    if (value.isEmpty() || value == kNotAssigned) {
        ws.state.stored.ParentGr.clear();
    } else if (value == kCreateNew) {
        QString name;
        const QString id = createImportGroup(ctx, &name);
        ws.state.stored.ParentGr = id;
        ctx.importGroupId = id;
        if (!id.isEmpty()) {
            ws.state.RootGroupCreated = true;
            // The new group becomes the selected entry, so while it stays selected a later call
            // reads its id instead of "1" and reuses the group.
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
// creation is remembered as an empty id and not tried again).
template <class Create>
QString resolveName(const QString& cell, NameValueList& ids, Create create) {
    const QString name = RowReader::trim(cell);
    if (name.isEmpty())
        return {};
    // An empty id counts as known too, because the test is for the name and not for its value. If
    // 500 rows name the same new position, create is called for the first of them and the other
    // 499 read the list.
    if (!ids.hasName(name))
        ids.add(name, create(name));
    return ids.valueOr(name);
}

} // namespace

void prepare(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    DB::Connection& db = ws.db;
    const DB::TUserData& u = ctx.record;
    // The root group is created before the path map is loaded, so that the load can pick it up and
    // its path can be looked up below.
    chooseRootGroup(ctx);
    ctx.rootPath.clear();
    if (ctx.sapColumns()) {
        DB::LoadSapGroupMap(db);
        return;
    }
    DB::LoadGroupPathMap(db);
    if (!ws.state.stored.ParentGr.isEmpty())
        ctx.rootPath = db.lists().GroupPathsById.valueOr(ws.state.stored.ParentGr);
    DB::LoadPositionList(db);
    if ((u.SchedulesInd >= 0 || u.AcsLevelInd >= 0) && !db.linkColumnsProblem().isEmpty())
        ws.log.add(u"Столбцы таблиц связей не прочитаны ("_s + db.linkColumnsProblem() +
                   u"), связи добавляются без проверки на повтор"_s);
    if (u.SchedulesInd >= 0)
        DB::LoadWorkScheduleList(db);
    if (u.AcsLevelInd >= 0)
        DB::LoadAccessLevelMap(db);
}

void resolveRow(ImportContext& ctx) {
    DB::Connection& db = ctx.ws.db;
    DB::LookupLists& lists = db.lists();
    DB::TUserData& u = ctx.record;

    if (u.SchedulesInd >= 0)
        u.SchedulesId =
            resolveName(ctx.cells[FieldCatalogue::WorkSchedule], lists.WorkScheduleIds,
                        [&db](const QString& n) { return DB::InsertWorkScheduleIfAbsent(db, n); });
    if (u.AcsLevelInd >= 0)
        u.AcsLevelId =
            resolveName(ctx.cells[FieldCatalogue::AccessLevel], lists.AccessLevelIds,
                        [&db](const QString& n) { return DB::InsertAccessLevelIfAbsent(db, n); });
    if (u.PositionInd >= 0)
        u.PositionId =
            resolveName(ctx.cells[FieldCatalogue::Position], lists.PositionIds,
                        [&db](const QString& n) { return DB::InsertPositionIfAbsent(db, n); });

    if (u.GroupInd >= 0) {
        QString text = RowReader::trim(ctx.cells[FieldCatalogue::GroupPath]);
        // One trailing separator is dropped, so "A&B&" and "A&B" name the same group. With the
        // root path "Root" both become "Root&A&B"; a cell holding just "&" counts as empty.
        if (text.endsWith(u'&'))
            text.chop(1);
        if (!text.isEmpty()) {
            const QString path = ctx.rootPath.isEmpty() ? text : ctx.rootPath + u'&' + text;
            if (!lists.GroupIdsByPath.hasName(path))
                DB::EnsureGroupPath(db, path, u"&"_s);
            // Read back from the list after EnsureGroupPath. A path still missing there gives an
            // empty id, and the row goes on to the default group below.
            u.Groupid = lists.GroupIdsByPath.valueOr(path);
        }
    }

    if (!u.Groupid.isEmpty())
        return;
    if (!ctx.importGroupId.isEmpty()) {
        // This branch needs a name in the row, so blank rows create no group. After readRow a row
        // with just a key counts as named, because the key code stands in LASTNAME.
        u.Groupid = ctx.importGroupId;
    } else if (!u.LASTNAME.isEmpty() || !u.FIRSTNAME.isEmpty() || !u.MIDDLENAME.isEmpty()) {
        QString name;
        // Kept in the context, so the following rows share this group. If the creation gives an
        // empty id, the next named row without a group tries again.
        ctx.importGroupId = createImportGroup(ctx, &name);
        u.Groupid = ctx.importGroupId;
        if (!ctx.preview) {
            DB::LoadGroupPathMap(db);
        } else if (!u.Groupid.isEmpty()) {
            // A preview's groups are not in the database: a reload would lose them.
            lists.GroupIdsByPath.add(name, u.Groupid);
            lists.GroupPathsById.add(u.Groupid, name);
        }
    }
}

bool isSapRow(const ImportContext& ctx) {
    // The cells are tested as read, so one holding just blanks passes here; moveSapGroup decides
    // on the normalised text.
    return !ctx.vehicleRun() && ctx.sapColumns() &&
           !ctx.cells[FieldCatalogue::SapGroupId].isEmpty() &&
           !ctx.cells[FieldCatalogue::SapParentGroupId].isEmpty();
}

void moveSapGroup(ImportContext& ctx) {
    DB::Connection& db = ctx.ws.db;
    const DB::LookupLists& lists = db.lists();
    const QString sap = DB::NormalizeDecimalText(ctx.cells[FieldCatalogue::SapGroupId]);
    const QString parentSap = DB::NormalizeDecimalText(ctx.cells[FieldCatalogue::SapParentGroupId]);
    const QString group = sap.isEmpty() ? QString() : lists.SapGroupIds.valueOr(sap);
    const QString parent = parentSap.isEmpty() ? QString() : lists.SapGroupIds.valueOr(parentSap);
    const QString current = group.isEmpty() ? QString() : lists.SapGroupParents.valueOr(group);
    // Equal when the group already has this parent, and also when neither SAP number is known,
    // since both ids are then empty. Such rows write nothing.
    if (current == parent)
        return;
    DB::SetGroupParent(db, group, parent);
    // A group that gets a parent gives up its own work schedules and zones and takes the parent's;
    // without a parent there is nothing to inherit, so the reset is skipped.
    if (!parent.isEmpty()) {
        DB::GroupInheritanceReset reset;
        reset.deleteWorkSchedules = true;
        reset.deleteWorkZones = true;
        reset.inheritWorkSchedules = true;
        reset.inheritWorkZones = true;
        DB::ResetGroupInheritance(db, group, reset);
    }
}

} // namespace ImportReferences
