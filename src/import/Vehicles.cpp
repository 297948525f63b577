#include "import/Vehicles.h"

#include "KordonixDB/Employees.h"
#include "KordonixDB/References.h"
#include "KordonixDB/Vehicles.h"
#include "import/ImportContext.h"
#include "shell/Clock.h"
#include "shell/KxError.h"
#include "shell/LocalFormats.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace Vehicles {

namespace {

const QString kNextClearing = u"NextDeleteVeh2Emp"_s;

// The zero of the stored date-time form: no clearing is scheduled.
bool isZero(const QDateTime& t) {
    return t.date() == QDate(1899, 12, 30) && t.time() == QTime(0, 0);
}

QString cellAt(const ImportContext& ctx, int column) {
    return column >= 0 ? RowReader::trim(ctx.ws.table.cell(column, ctx.row)) : QString();
}

} // namespace

QDateTime nextClearing(const QDateTime& now, const QDateTime& due) {
    return QDateTime(now.addSecs(24 * 60 * 60).date(), due.time());
}

void prepare(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    DB::LoadVehicleList(ws.db);

    QString text;
    if (!DB::ReadDbVariable(ws.db, kNextClearing, text))
        return;
    const std::optional<QDateTime> due = LocalFormats::parseDateTime(text.trimmed());
    if (!due || !due->isValid())
        throw KxError(u"Дата следующей очистки привязок авто ("_s + kNextClearing +
                      u") не распознана: "_s + text);
    const QDateTime now = Clock::now();
    if (isZero(*due) || now <= *due)
        return;
    const QDateTime next = nextClearing(now, *due);
    const QString nextText = LocalFormats::dateTime(next);
    bool written = false;
    try {
        written = DB::WriteDbVariable(ws.db, kNextClearing, nextText);
    } catch (const DB::DatabaseError&) {
        written = false;
    }
    ws.log.add(written ? u"Обнавлена дата следующей очистки привязок на "_s + nextText
                       : u"Ошибка обновления даты следующей очистки привязок"_s);
    DB::ClearVehicleLinks(ws.db, ws.state.WorkAutoGroup);
}

void processRow(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    DB::TUserData& u = ctx.record;
    NameValueList& vehicles = ws.db.lists().VehicleIds;

    u.AutoBrand = cellAt(ctx, u.AutoBrandind);
    u.AutoName = cellAt(ctx, u.AutoNameInd);
    u.AutoColor = cellAt(ctx, u.AutoColorInd);
    u.AutoComent = cellAt(ctx, u.AutoComentInd);
    u.AutoGroupID = u.Groupid;

    const QString plate = cellAt(ctx, u.AutoNumberInd);
    if (!plate.isEmpty()) {
        if (!vehicles.hasName(plate) && ws.options.AddAuto) {
            u.AutoNumber = plate;
            QString id;
            if (DB::FindOrCreateVehicle(ws.db, u, id))
                ++ctx.counters.vehiclesCreated;
            if (!id.isEmpty())
                vehicles.add(plate, id);
        }
        u.AutoId = vehicles.valueOr(plate);
        if (u.AutoId.isEmpty())
            ctx.refuseRow(u"Машина: "_s + plate + u" не найдена в базе для табельного: "_s +
                          u.TabNumber);
    }

    if (!ctx.tabColumn() || u.TabNumber.isEmpty())
        return;
    u.Sid = DB::FindEmployeeByTableNumber(ws.db, u.TabNumber, false);
    if (u.Sid.isEmpty())
        ctx.refuseRow(u"Табельный: "_s + u.TabNumber + u" не найден в базе для машины: "_s + plate);
    if (DB::LinkVehicleToEmployee(ws.db, u.Sid, u.AutoId, true))
        ++ctx.counters.vehiclesLinked;
}

} // namespace Vehicles
