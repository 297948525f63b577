#pragma once

#include "workspace/RightsList.h"

#include <functional>

class Workspace;

namespace RightsAdministration {

// The per-entry loop of a rights window pass. Before each entry it shows the progress, ends
// on a stop request and lets pending events run; then `step` gets each marked entry (its
// index and a copy, as the list may change while the events run). The list shrinking meanwhile
// ends the loop.
void forEachMarkedEntry(Workspace& ws, const std::function<void(int, const RightsEntry&)>& step);

} // namespace RightsAdministration
