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
    // The day counts from now and not from the old date, so missed days are not made up: due last
    // Friday at 03:00 and run on Tuesday at 14:20, the next clearing falls on Wednesday at 03:00.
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
    // A date that could not be kept is the run's own line; the run goes on.
    const DB::WriteResult<bool> written = DB::WriteDbVariable(ws.db, kNextClearing, nextText);
    ws.log.add(*written ? u"Обнавлена дата следующей очистки привязок на "_s + nextText
                        : u"Ошибка обновления даты следующей очистки привязок"_s);
    endPreparationIfBusy(DB::ClearVehicleLinks(ws.db, ws.state.WorkAutoGroup));
}

StepOutcome vehicle(ImportContext& ctx, RowState& row) {
    Workspace& ws = ctx.ws;
    DB::TUserData& u = ctx.record;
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
            const DB::WriteResult<bool> created =
                DB::FindOrCreateVehicle(ws.db, u, id, &ctx.lookups.vehicles);
            if (auto stop = StepOutcome::of(created))
                return *stop;
            if (*created)
                ++row.report.counted.vehiclesCreated;
            if (!id.isEmpty())
                vehicles.add(plate, id);
        }
        u.AutoId = vehicles.valueOr(plate);
        if (u.AutoId.isEmpty())
            return StepOutcome::refused(u"Машина: "_s + plate +
                                        u" не найдена в базе для табельного: "_s + u.TabNumber);
    }
    return StepOutcome::done();
}

StepOutcome link(ImportContext& ctx, RowState& row) {
    Workspace& ws = ctx.ws;
    DB::TUserData& u = ctx.record;
    EmployeeLookups& lookups = ctx.lookups;
    if (!ctx.tabColumn() || u.TabNumber.isEmpty())
        return StepOutcome::nothing();
    u.Sid = employeeOf(ctx, u.TabNumber);
    if (u.Sid.isEmpty())
        return StepOutcome::refused(u"Табельный: "_s + u.TabNumber +
                                    u" не найден в базе для машины: "_s +
                                    cellAt(ctx, FieldCatalogue::VehicleNumber));
    // The run's links say whether it is there: the link is inserted without a check.
    if (u.AutoId.isEmpty())
        return StepOutcome::nothing();
    const QString pair = DB::LinkPair(u.Sid, u.AutoId);
    if (lookups.vehicleLinks.contains(pair))
        return StepOutcome::nothing();
    const DB::WriteResult<bool> linked = DB::LinkVehicleToEmployee(ws.db, u.Sid, u.AutoId, false);
    if (auto stop = StepOutcome::of(linked))
        return *stop;
    if (!*linked)
        return StepOutcome::nothing();
    lookups.vehicleLinks.insert(pair);
    ++row.report.counted.vehiclesLinked;
    return StepOutcome::done();
}

} // namespace Vehicles
