/*
 * Binds three commands to the run functions of their analyses; the lambdas hold ws by reference,
 * so it must outlive them.
 */
#include "analyses/CandidateAnalysisCommands.h"

#include "analyses/AbsentFromList.h"
#include "analyses/Attendance.h"
#include "analyses/DismissalDate.h"
#include "workspace/Workspace.h"

void installCandidateAnalysisCommands(Workspace& ws) {
    ws.commands.absentFromList = [&ws] { AbsentFromList::run(ws); };
    ws.commands.attendanceAnalysis = [&ws] { Attendance::run(ws); };
    ws.commands.dismissalAnalysis = [&ws] { DismissalDate::run(ws); };
}
