#include "rights/RightsPassLoop.h"

#include "KordonixDB/Utilities.h"
#include "shell/OperationLog.h"
#include "workspace/LongLoop.h"
#include "workspace/WindowProgress.h"
#include "workspace/Workspace.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace RightsAdministration {

void forEachMarkedEntry(Workspace& ws, const MarkedEntryStep& step) {
    RightsList& rights = ws.rights;
    const int count = int(rights.entries().size());
    rights.setProgress(0, count);
    // The window's log box shows each line as it comes: no lines to hold.
    WindowProgress progress(
        [&rights](int value, int maximum) { rights.setProgress(value, maximum); }, count);
    LongLoop loop(ws.pump(), progress, &ws.state.StopRequested, nullptr,
                  LongLoop::Order::ProgressStopThenEvents);
    loop.forEach(
        0, [&] { return std::min(count, int(rights.entries().size())); }, 0,
        [&](int i) {
            if (i >= rights.entries().size()) {
                loop.endAfterStep();
                return;
            }
            const RightsEntry entry = rights.entries()[i];
            if (entry.marked)
                step(loop, i, entry);
        });
}

void logTally(RightsList& rights, const PassTally& tally) {
    rights.log(OperationLog::RunSeparator);
    rights.log(u"Изменено сотрудников: "_s + QString::number(tally.changed));
    if (tally.failed > 0)
        rights.log(u"Ошибок: "_s + QString::number(tally.failed));
    rights.log(OperationLog::RunSeparator);
}

void clearAfterPass(Workspace& ws) {
    RightsList& rights = ws.rights;
    rights.clearLevels();
    rights.clearEntries();
    rights.clearListed();
    rights.setComment(QString());
    KordonixDB::TrimWorkingSet();
    ws.state.StopRequested = false;
}

} // namespace RightsAdministration
