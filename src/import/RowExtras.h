#pragma once

#include "import/RowStep.h"

#include <QString>

struct ImportContext;

// What a row adds to its employee besides the record: additional fields, photos,
// phone and e-mail, each a step of the plain row's pipeline that runs only when the row
// has an employee id. A phone or e-mail that could not be written ends the row.
namespace RowExtras {

StepOutcome fields(ImportContext& ctx, RowState& row);
StepOutcome photos(ImportContext& ctx, RowState& row);
StepOutcome phone(ImportContext& ctx, RowState& row);
StepOutcome email(ImportContext& ctx, RowState& row);

// The phone of `employeeId`: the cell normalised and split, stored with the run's phone
// description, once (`fresh` for an employee this row created, which has no phone rows to
// look for); a number that does not normalise stores nothing.
StepOutcome savePhone(ImportContext& ctx, const QString& employeeId, const QString& cell,
                      bool fresh);

} // namespace RowExtras
