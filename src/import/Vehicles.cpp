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

QString cellAt(const ImportContext& ctx, FieldCatalogue::Fixed field) {
    return RowReader::trim(ctx.cells[field]);
}

// The one live employee with the personnel number, by the run's lookups.
QString employeeOf(const ImportContext& ctx, const QString& number) {
    const QList<DB::EmployeeEntry> found =
        ctx.answers->employeesWithNumber(DB::NormalizeTableNumber(number));
    return found.size() == 1 ? found.first().id : QString();
}

} // namespace

QDateTime nextClearing(const QDateTime& now, const QDateTime& due) {
    return QDateTime(now.addSecs(24 * 60 * 60).date(), due.time());
}

void prepare(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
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
    EmployeeLookups& lookups = ctx.lookups;
    NameValueList& vehicles = ws.db.lists().VehicleIds;

    u.AutoBrand = cellAt(ctx, FieldCatalogue::VehicleBrand);
    u.AutoName = cellAt(ctx, FieldCatalogue::VehicleName);
    u.AutoColor = cellAt(ctx, FieldCatalogue::VehicleColor);
    u.AutoComent = cellAt(ctx, FieldCatalogue::VehicleComment);
    u.AutoGroupID = u.Groupid;

    const QString plate = cellAt(ctx, FieldCatalogue::VehicleNumber);
    if (!plate.isEmpty()) {
        if (!vehicles.hasName(plate) && ws.options.AddAuto) {
            u.AutoNumber = plate;
            QString id;
            if (DB::FindOrCreateVehicle(ws.db, u, id, &lookups.vehicles))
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
    u.Sid = employeeOf(ctx, u.TabNumber);
    if (u.Sid.isEmpty())
        ctx.refuseRow(u"Табельный: "_s + u.TabNumber + u" не найден в базе для машины: "_s + plate);
    // The run's links say whether it is there: the link is inserted without a check.
    if (u.Sid.isEmpty() || u.AutoId.isEmpty())
        return;
    const QString pair = DB::LinkPair(u.Sid, u.AutoId);
    if (!lookups.vehicleLinks.contains(pair) &&
        DB::LinkVehicleToEmployee(ws.db, u.Sid, u.AutoId, false)) {
        lookups.vehicleLinks.insert(pair);
        ++ctx.counters.vehiclesLinked;
    }
}

} // namespace Vehicles
