#include "commands/CandidateCommands.h"

#include "commands/ServiceCommands.h"
#include "shell/KxError.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"

namespace CandidateCommands {

namespace {

using namespace Qt::Literals::StringLiterals;

// Pressed by the operator, an irreversible pass asks first, naming the employees it will
// change; Enter answers no.
bool confirmed(Workspace& ws, const QString& question, int count) {
    return ws.dialogs().confirm(kConfirmTitle, question.arg(count), DefaultButton::No);
}

void runPass(Workspace& ws, void (CandidateList::*pass)(const CandidatePassContext&)) {
    // The main window holds still while the pass runs (inside a run already, it does).
    const RunScope scope(ws);
    try {
        (ws.candidates.*pass)(passContext(ws));
    } catch (const std::exception& e) {
        ws.dialogs().showError(KxError::textOf(e));
    }
    // What the pass did reaches the day's log file also when it failed part-way.
    ws.saveLog(OperationLog::DateTag());
}

} // namespace

CandidatePassContext passContext(Workspace& ws) {
    return {ws.log, ws.pump(), ServiceCommands::settingsOf(ws), ws.service.config};
}

void deleteSelected(Workspace& ws) {
    if (confirmed(ws, u"Удалить выбранных сотрудников: %1?"_s, ws.candidates.markedCount()))
        runPass(ws, &CandidateList::deletePass);
}

void blockSelected(Workspace& ws) {
    const CandidateList& list = ws.candidates;
    if (confirmed(ws, u"Заблокировать/разблокировать выбранных сотрудников: %1?"_s,
                  list.markedWithStatus(CandidateList::kBlock) +
                      list.markedWithStatus(CandidateList::kUnblock)))
        runPass(ws, &CandidateList::blockPass);
}

} // namespace CandidateCommands
