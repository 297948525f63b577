#include "commands/CandidateProcessing.h"

#include "commands/CandidateCommands.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"
#include "workspace/WritingRun.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace CandidateProcessing {

namespace {

// The one question before a pass the operator did not start from the window, naming the
// employees it will change; none to change asks nothing.
bool confirmed(Workspace& ws) {
    const CandidateList& list = ws.candidates;
    QString question;
    if (ws.options.BlockEmp) {
        const int block = list.markedWithStatus(CandidateList::kBlock);
        const int unblock = list.markedWithStatus(CandidateList::kUnblock);
        if (block + unblock == 0)
            return true;
        if (unblock == 0)
            question = u"Заблокировать сотрудников: %1?"_s.arg(block);
        else if (block == 0)
            question = u"Разблокировать сотрудников: %1?"_s.arg(unblock);
        else
            question =
                u"Заблокировать/разблокировать выбранных сотрудников: %1?"_s.arg(block + unblock);
    } else {
        if (list.markedCount() == 0)
            return true;
        question = u"Удалить сотрудников: %1?"_s.arg(list.markedCount());
    }
    if (ws.dialogs().confirm(CandidateCommands::kConfirmTitle, question, DefaultButton::No))
        return true;
    ws.log.add(OperationLog::declinedLine(question));
    return false;
}

} // namespace

Outcome processAutomatically(Workspace& ws, Caller caller) {
    CandidateList& list = ws.candidates;
    if (list.rows().isEmpty() || ws.state.LvkMode)
        return Outcome::Skipped;
    const bool autoMode = ws.state.AutoMode;
    const bool notShow = ws.options.NotShowBlockForm;
    if (!notShow || autoMode)
        ws.window().showCandidateWindow(false);
    if (!autoMode && !notShow)
        return Outcome::LeftToOperator;

    const bool analysis = caller == Caller::Analysis;
    if (analysis)
        ws.pump().wait(500);
    list.selectAll();
    if (analysis)
        ws.pump().wait(500);
    ws.pump().processEvents();
    if (!autoMode && !confirmed(ws))
        return Outcome::Declined;
    const WritingRun writing(ws, WritingRun::kPassRefused, u"Обработка кандидатов"_s);
    if (!writing.entered())
        return Outcome::Refused;
    if (ws.options.BlockEmp)
        list.blockPass(CandidateCommands::passContext(ws));
    else
        list.deletePass(CandidateCommands::passContext(ws));
    ws.pump().processEvents();
    return Outcome::Processed;
}

} // namespace CandidateProcessing
