#pragma once

#include "import/RowStep.h"

struct ImportContext;

// Groups, positions, work schedules and access levels of a run: the root group and the
// lookup lists once per run, then each row's texts turned into ids, creating what is
// missing. The lists are the connection's (KordonixDB::LookupLists).
namespace ImportReferences {

// Root group choice and the lookup lists. Database errors pass to the caller.
void prepare(ImportContext& ctx);
// Step: work schedule, access level, position and group of the row, then the default
// group for a row without one.
StepOutcome resolveRow(ImportContext& ctx, RowState& row);
// No vehicle run, both SAP columns mapped and both SAP cells of the row not empty.
bool isSapRow(const ImportContext& ctx);
// Step of a SAP group row: moves the row's group under its SAP parent.
StepOutcome moveSapGroup(ImportContext& ctx, RowState& row);

} // namespace ImportReferences
