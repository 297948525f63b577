#pragma once

#include "import/RowStep.h"

#include <span>

struct ImportContext;

// The kinds of rows an import run carries, each with its own short list of steps. The
// run's kind (plain, base-station or vehicle) is chosen once when it is prepared; a run
// with both SAP columns mapped takes a row whose two SAP cells are filled as a SAP group
// row instead.
namespace RowPipeline {

enum class Kind { Plain, BaseStation, Vehicle, SapGroup };

struct Pipeline {
    Kind kind;
    std::span<const RowStep> steps;
};

// The run's kind, from its mapping and mode.
Kind runKind(const ImportContext& ctx);
// The pipeline of the current row (its cells read) in a run of `runKind`.
Pipeline forRow(const ImportContext& ctx, Kind runKind);

// Runs the steps in order until one ends the row. Each step's lines are logged when it
// ends (also when it throws), a failed step's reason after them; the outcome that ended
// the row is returned (a StopRun one when the database was held).
StepOutcome run(ImportContext& ctx, const Pipeline& pipeline, RowState& row);

} // namespace RowPipeline
