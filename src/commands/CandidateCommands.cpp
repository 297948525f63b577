#include "commands/CandidateCommands.h"

#include "commands/ServiceCommands.h"
#include "commands/Workspace.h"
#include "shell/KxError.h"

namespace CandidateCommands {

namespace {

void runPass(Workspace& ws, void (CandidateList::*pass)(const CandidatePassContext&)) {
    try {
        (ws.candidates.*pass)(passContext(ws));
    } catch (const std::exception& e) {
        ws.dialogs().showError(KxError::textOf(e));
    }
}

} // namespace

CandidatePassContext passContext(Workspace& ws) {
    return {ws.log, ws.pump(), ServiceCommands::settingsOf(ws), ws.service.config};
}

void deleteSelected(Workspace& ws) {
    runPass(ws, &CandidateList::deletePass);
}

void blockSelected(Workspace& ws) {
    runPass(ws, &CandidateList::blockPass);
}

} // namespace CandidateCommands
