#include "analyses/CandidateAnalysis.h"

#include "KordonixDB/AnalysisQueries.h"
#include "shell/Clock.h"
#include "shell/KxError.h"
#include "shell/LocalFormats.h"
#include "workspace/CandidateList.h"
#include "workspace/Workspace.h"

#include <cstdio>

namespace CandidateAnalysis {

bool ensureConnected(Workspace& ws) {
    // A missing connect command is skipped, and the result comes from the connection itself, so a
    // connect that did not succeed gives false.
    if (!ws.db.isOpen() && ws.commands.connectDatabase)
        ws.commands.connectDatabase();
    return ws.db.isOpen();
}

std::optional<QString> rootGroup(const Options& options) {
    // Entry 0 and a negative index both give nullopt; entry 1 is the first that yields a value.
    if (options.ParentGr.current <= 0)
        return std::nullopt;
    return options.ParentGr.value();
}

void addCandidate(CandidateList& list, const KordonixDB::TAnalysisEmployee& e, const QString& date,
                  const QString& status) {
    list.AddCandidateRow(date, e.lastName, e.firstName, e.secondName, e.tabNumber, e.groupName,
                         e.id, status);
}

QString errorText(const std::exception& e) {
    return KxError::textOf(e);
}

void reportFailure(Workspace& ws, const QString& text) {
    // The reason stays in the log (and so in the day's file) also when a dialog shows it.
    ws.log.add(text);
    if (!ws.state.AutoMode) {
        ws.dialogs().showError(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString now() {
    return LocalFormats::dateTime(Clock::now());
}

} // namespace CandidateAnalysis
