#pragma once

#include "workspace/RightsList.h"

#include <functional>

class LongLoop;
class Workspace;

// What every pass of the rights window shares: the loop over the entries, the tally logged
// at its end and the clearing after it.
namespace RightsAdministration {

// A LongLoop (ProgressStopThenEvents): before each entry it shows the progress, ends on a
// stop request and lets pending events run, once per frame; then `step` gets each marked
// entry (the loop, for events within the step, the index and a copy, as the list may
// change while the events run). The list shrinking meanwhile ends the loop.
using MarkedEntryStep = std::function<void(LongLoop&, int, const RightsEntry&)>;
void forEachMarkedEntry(Workspace& ws, const MarkedEntryStep& step);

// What a pass did, logged with its end.
struct PassTally {
    int changed = 0;
    int failed = 0;
};
void logTally(RightsList& rights, const PassTally& tally);

// Levels, entries, listed employees and comment cleared, memory trimmed, the stop request
// reset.
void clearAfterPass(Workspace& ws);

} // namespace RightsAdministration
