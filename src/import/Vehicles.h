#pragma once

#include "import/RowStep.h"

#include <QDateTime>

struct ImportContext;

// Vehicle rows: a run with a column mapped to "Авто гос. номер" imports vehicles and
// links them to employees by personnel number; no employee is created or changed.
namespace Vehicles {

// The same time of day as `due`, on the day after `now`: when the next daily clearing
// of vehicle links falls due.
QDateTime nextClearing(const QDateTime& now, const QDateTime& due);

// Once per run, before the rows and the run's lookups (EmployeeLookups::loadVehicles): the
// daily clearing of links when NextDeleteVeh2Emp has passed. A NextDeleteVeh2Emp that cannot be
// read as a date and time throws (the run ends before its first row); database errors pass.
void prepare(ImportContext& ctx);
// The steps of a vehicle row: the vehicle found or created, then its link to the employee
// with the row's personnel number.
StepOutcome vehicle(ImportContext& ctx, RowState& row);
StepOutcome link(ImportContext& ctx, RowState& row);

} // namespace Vehicles
