/*
 * Holds the stages shared by the passes over the rights list: the stoppable walk over the marked
 * entries, the summary of its counts and the reset afterwards. The reset comes last because it
 * empties the list and lowers StopRequested, the flag stopRunningPass waits on.
 */
#include "rights/RightsPassLoop.h"

#include "KordonixDB/Utilities.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace RightsAdministration {

void forEachMarkedEntry(Workspace& ws, const std::function<void(int, const RightsEntry&)>& step) {
    RightsList& rights = ws.rights;
    const int count = int(rights.entries().size());
    rights.setProgress(0, count);
    for (int i = 0; i < count && i < rights.entries().size(); ++i) {
        rights.setProgress(i, count);
        if (ws.state.StopRequested)
            break;
        // A handler run here may shrink the list or raise StopRequested. Such a stop takes effect
        // before the next entry; the current one is still processed.
        ws.pump().processEvents();
        if (i >= rights.entries().size())
            break;
        const RightsEntry entry = rights.entries()[i];
        if (entry.marked)
            step(i, entry);
    }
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
