#pragma once

#include "import/RowStep.h"

struct ImportContext;

// The employee of a row: found and synchronised by personnel number, or recognised or
// created with keys, work schedule and access level (SQL), key 1 also through the service.
// Each function is a step of the plain row's pipeline, in this order.
namespace ImportEmployees {

// With a synchronisation option on and a personnel number column: the one live employee
// with the number, synchronised, and its key period.
StepOutcome synchronise(ImportContext& ctx, RowState& row);
// A row without an employee yet: recognised by number or created.
StepOutcome findOrCreate(ImportContext& ctx, RowState& row);
// The keys of slots 1 and 2, the links, key 1 through the service, for the employee that
// findOrCreate found or created.
StepOutcome key1(ImportContext& ctx, RowState& row);
StepOutcome key2(ImportContext& ctx, RowState& row);
StepOutcome scheduleLink(ImportContext& ctx, RowState& row);
StepOutcome accessLevelLink(ImportContext& ctx, RowState& row);
StepOutcome serviceKey(ImportContext& ctx, RowState& row);
// A created employee counts once its keys and links are done.
StepOutcome countCreated(ImportContext& ctx, RowState& row);
// The group move and existing personnel number lines.
StepOutcome reportMessages(ImportContext& ctx, RowState& row);

} // namespace ImportEmployees
