#include "commands/CandidateProcessing.h"

#include "commands/CandidateCommands.h"
#include "workspace/Workspace.h"

namespace CandidateProcessing {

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
    if (ws.options.BlockEmp)
        list.blockPass(CandidateCommands::passContext(ws));
    else
        list.deletePass(CandidateCommands::passContext(ws));
    ws.pump().processEvents();
    return Outcome::Processed;
}

} // namespace CandidateProcessing
