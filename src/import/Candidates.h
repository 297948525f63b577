#pragma once

#include "import/RowStep.h"

struct ImportContext;

// Employees the file asks to block, unblock or delete, collected in the candidate list.
namespace ImportCandidates {

// Step: a candidate row when the row has an employee and asks for one.
StepOutcome addRow(ImportContext& ctx, RowState& row);
// After the loop: "Всего записей", then the window shown and/or processed. A failed
// automatic pass is logged with its text and marks the run as critically failed.
void afterLoop(ImportContext& ctx);

} // namespace ImportCandidates
