#include "import/Candidates.h"

#include "commands/CandidateProcessing.h"
#include "import/ImportContext.h"
#include "import/PreviewRecorder.h"
#include "service/ServiceError.h"
#include "shell/KxError.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace ImportCandidates {

StepOutcome addRow(ImportContext& ctx, RowState& row) {
    const RowReader::RowFlags& f = ctx.flags;
    const KordonixDB::TUserData& u = ctx.record;
    if (u.Sid.isEmpty() || !(f.lockRequested || f.unlockRequested || f.deletionDue))
        return StepOutcome::nothing();
    // A later rule overwrites an earlier one: a reached deletion date blocks.
    QString status;
    if (f.lockRequested)
        status = CandidateList::kBlock;
    if (f.unlockRequested)
        status = CandidateList::kUnblock;
    if (f.deletionDue)
        status = CandidateList::kBlock;
    if (ctx.preview) {
        ctx.preview->note(u"в список кандидатов: "_s + status);
        ++row.report.counted.candidates;
        return StepOutcome::done();
    }
    ctx.ws.candidates.AddCandidateRow(QString(), u.LASTNAME, u.FIRSTNAME, u.MIDDLENAME, u.TabNumber,
                                      ctx.ws.db.lists().GroupPathsById.valueOr(u.Groupid), u.Sid,
                                      status);
    ++row.report.counted.candidates;
    return StepOutcome::done();
}

void afterLoop(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    ws.candidates.setTotal(ctx.counters.candidates);
    if (ctx.counters.candidates <= 0 || ws.state.LvkMode)
        return;
    try {
        // Candidates left unprocessed by another run's lock: the file is not done.
        if (CandidateProcessing::processAutomatically(ws, CandidateProcessing::Caller::Import) ==
            CandidateProcessing::Outcome::Refused)
            ctx.criticalError = true;
    } catch (const std::exception& e) {
        // The pass stopped with the list as it left it; the data file must stay.
        const QString text = KxError::textOf(e);
        ws.log.add(text);
        if (!ws.state.AutoMode)
            ws.dialogs().showError(text);
        ctx.criticalError = true;
    }
}

} // namespace ImportCandidates
