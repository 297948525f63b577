#include "commands/CandidateCommands.h"

#include "commands/ServiceCommands.h"
#include "shell/KxError.h"
#include "workspace/Workspace.h"

namespace CandidateCommands {

namespace {

using namespace Qt::Literals::StringLiterals;

// Pressed by the operator, an irreversible pass asks first, naming the marked employees;
// the automatic processing calls the passes directly and never asks.
bool confirmed(Workspace& ws, const QString& question) {
    int marked = 0;
    for (const TCandidateRow& row : ws.candidates.rows())
        marked += row.hasMark && row.marked ? 1 : 0;
    return ws.dialogs().confirm(u"Анализ на удаление сотрудников"_s, question.arg(marked));
}

void runPass(Workspace& ws, void (CandidateList::*pass)(const CandidatePassContext&)) {
    // The main window holds still while the pass runs (inside a run already, it does).
    const RunScope scope(ws);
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
    if (confirmed(ws, u"Удалить выбранных сотрудников: %1?"_s))
        runPass(ws, &CandidateList::deletePass);
}

void blockSelected(Workspace& ws) {
    if (confirmed(ws, u"Заблокировать/разблокировать выбранных сотрудников: %1?"_s))
        runPass(ws, &CandidateList::blockPass);
}

} // namespace CandidateCommands
