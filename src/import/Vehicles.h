#pragma once

struct ImportContext;

// Vehicle rows: a run with a column mapped to "Авто гос. номер" imports vehicles.
namespace Vehicles {

// Once per run, before the rows.
void prepare(ImportContext& ctx);
// One vehicle row; the row ends after it.
void processRow(ImportContext& ctx);

} // namespace Vehicles
