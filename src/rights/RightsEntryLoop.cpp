/*
 * Walks the rights list by index while events run between entries, so the size is checked again
 * after each pump and the step works on a copy rather than on a reference into the list.
 */
#include "rights/RightsEntryLoop.h"

#include "workspace/Workspace.h"

namespace RightsAdministration {

void forEachMarkedEntry(Workspace& ws, const std::function<void(int, const RightsEntry&)>& step) {
    RightsList& rights = ws.rights;
    const int count = int(rights.entries().size());
    rights.setProgress(0, count);
    for (int i = 0; i < count && i < rights.entries().size(); ++i) {
        rights.setProgress(i, count);
        if (ws.state.StopRequested)
            break;
        ws.pump().processEvents();
        if (i >= rights.entries().size())
            break;
        const RightsEntry entry = rights.entries()[i];
        if (entry.marked)
            step(i, entry);
    }
}

} // namespace RightsAdministration
