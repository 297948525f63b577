#include "commands/CandidateCommands.h"

#include "commands/ServiceCommands.h"
#include "shell/ErrorReport.h"
#include "shell/KxError.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"
#include "workspace/WritingRun.h"

namespace CandidateCommands {

namespace {

using namespace Qt::Literals::StringLiterals;

// Pressed by the operator, an irreversible pass asks first, naming the employees it will
// change; Enter answers no, and a no is logged.
bool confirmed(Workspace& ws, const QString& question) {
    if (ws.dialogs().confirm(kConfirmTitle, question, DefaultButton::No))
        return true;
    ws.log.add(OperationLog::declinedLine(question));
    return false;
}

void runPass(Workspace& ws, void (CandidateList::*pass)(const CandidatePassContext&)) {
    // The main window holds still while the pass runs (inside a run already, it does).
    const RunScope scope(ws);
    const WritingRun writing(ws, WritingRun::kPassRefused, u"Обработка кандидатов"_s);
    if (!writing.entered())
        return;
    const CandidatePassContext ctx = passContext(ws);
    try {
        (ws.candidates.*pass)(ctx);
    } catch (const std::exception& e) {
        const QString text = failureReason(e, ctx.settings);
        ErrorReport::toStderr(u"candidate pass"_s, e);
        ws.log.add(u"Обработка кандидатов прервана: "_s + text);
        ws.dialogs().showError(text);
    }
    // What the pass did reaches the day's log file also when it failed part-way.
    ws.saveLog(OperationLog::DateTag());
}

} // namespace

CandidatePassContext passContext(Workspace& ws) {
    return {ws.log, ws.pump(), ServiceCommands::settingsOf(ws), ws.service.config};
}

// A pass with nothing to act on asks nothing, runs nothing and keeps the list and its marks.
void deleteSelected(Workspace& ws) {
    const int count = ws.candidates.markedCount();
    if (count == 0) {
        ws.dialogs().showError(kNothingSelected);
        return;
    }
    if (confirmed(ws, u"Удалить выбранных сотрудников: %1?"_s.arg(count)))
        runPass(ws, &CandidateList::deletePass);
}

void blockSelected(Workspace& ws) {
    const CandidateList& list = ws.candidates;
    const int count = list.markedWithStatus(CandidateList::kBlock) +
                      list.markedWithStatus(CandidateList::kUnblock);
    if (count == 0) {
        ws.dialogs().showError(list.markedCount() == 0 ? kNothingSelected : kNoStatusSelected);
        return;
    }
    if (confirmed(ws, u"Заблокировать/разблокировать выбранных сотрудников: %1?"_s.arg(count)))
        runPass(ws, &CandidateList::blockPass);
}

} // namespace CandidateCommands
