#pragma once

struct ImportContext;

// Base-station mode: employees through the service instead of SQL.
namespace BaseStation {

// True when the row was handled and ends here.
bool processRow(ImportContext& ctx);

} // namespace BaseStation
