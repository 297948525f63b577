#pragma once

#include "workspace/RightsList.h"

#include <functional>

class Workspace;

// What every pass of the rights window shares: the loop over the entries, the tally logged
// at its end and the clearing after it.
namespace RightsAdministration {

// Before each entry the loop shows the progress, ends on a stop request and lets pending
// events run; then `step` gets each marked entry (its index and a copy, as the list may
// change while the events run). The list shrinking meanwhile ends the loop.
void forEachMarkedEntry(Workspace& ws, const std::function<void(int, const RightsEntry&)>& step);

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
