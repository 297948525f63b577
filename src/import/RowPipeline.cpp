#include "import/RowPipeline.h"

#include "KordonixDB/Employees.h"
#include "import/BaseStation.h"
#include "import/Candidates.h"
#include "import/Employees.h"
#include "import/ImportContext.h"
#include "import/References.h"
#include "import/RowExtras.h"
#include "import/Vehicles.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace RowPipeline {

namespace {

bool blankRow(const WorkingTable& table, int row) {
    for (int c = 0; c < table.columnCount(); ++c)
        if (!table.cellView(c, row).trimmed().isEmpty())
            return false;
    return true;
}

// A row that neither found nor created an employee is refused (its reason only in the
// failed-rows file): it did nothing. Its later steps do not run.
StepOutcome notCreated(ImportContext& ctx, RowState& row) {
    const KordonixDB::TUserData& u = ctx.record;
    if (!u.Sid.isEmpty())
        return StepOutcome::nothing();
    if (!row.report.reasons.isEmpty() || blankRow(ctx.ws.table, ctx.row))
        return StepOutcome::nothing().endingRow();
    if (ctx.ws.options.DotCreateEmpErrTab &&
        KordonixDB::NormalizeTableNumber(u.TabNumber).isEmpty())
        return StepOutcome::unlogged(u"Пустой или ошибочный табельный номер, сотрудник не создан"_s)
            .endingRow();
    if (u.Groupid.isEmpty())
        return StepOutcome::unlogged(u"Не определена группа, сотрудник не создан"_s).endingRow();
    return StepOutcome::unlogged(u"Не заданы фамилия, имя и отчество, сотрудник не создан"_s)
        .endingRow();
}

// clang-format off
constexpr RowStep kPlain[] = {
    ImportReferences::resolveRow,
    ImportEmployees::synchronise,
    ImportEmployees::findOrCreate,
    ImportEmployees::key1,
    ImportEmployees::key2,
    ImportEmployees::scheduleLink,
    ImportEmployees::accessLevelLink,
    ImportEmployees::serviceKey,
    ImportEmployees::countCreated,
    ImportEmployees::reportMessages,
    notCreated,
    RowExtras::fields,
    RowExtras::photos,
    ImportCandidates::addRow,
    RowExtras::phone,
    RowExtras::email,
};
constexpr RowStep kBaseStation[] = {
    ImportReferences::resolveRow,
    BaseStation::employeeByPhone,
};
constexpr RowStep kVehicle[] = {
    ImportReferences::resolveRow,
    Vehicles::vehicle,
    Vehicles::link,
};
constexpr RowStep kSapGroup[] = {
    ImportReferences::resolveRow,
    ImportReferences::moveSapGroup,
};
// clang-format on

void flush(ImportContext& ctx, RowReport& report) {
    for (const QString& line : std::as_const(report.lines))
        ctx.ws.log.add(line);
    report.lines.clear();
}

} // namespace

Kind runKind(const ImportContext& ctx) {
    if (ctx.vehicleRun())
        return Kind::Vehicle;
    return ctx.ws.state.LvkMode ? Kind::BaseStation : Kind::Plain;
}

Pipeline forRow(const ImportContext& ctx, Kind runKind) {
    if (runKind != Kind::Vehicle && ImportReferences::isSapRow(ctx))
        return {Kind::SapGroup, kSapGroup};
    switch (runKind) {
    case Kind::BaseStation:
        return {runKind, kBaseStation};
    case Kind::Vehicle:
        return {runKind, kVehicle};
    default:
        return {Kind::Plain, kPlain};
    }
}

StepOutcome run(ImportContext& ctx, const Pipeline& pipeline, RowState& row) {
    StepOutcome last = StepOutcome::nothing();
    for (const RowStep step : pipeline.steps) {
        try {
            last = step(ctx, row);
        } catch (...) {
            flush(ctx, row.report); // what the step logged before it failed
            throw;
        }
        flush(ctx, row.report);
        if (last.kind == StepOutcome::Kind::Failed && !last.reason.isEmpty()) {
            if (last.logged)
                ctx.ws.log.add(last.reason);
            row.report.reasons.append(last.reason);
        }
        row.report.critical = row.report.critical || last.critical;
        if (last.endsRow)
            break;
    }
    return last;
}

} // namespace RowPipeline
