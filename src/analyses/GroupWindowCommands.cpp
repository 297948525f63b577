/*
 * Both commands go through one helper that takes the window to open as a member-function pointer;
 * the lambdas hold the workspace by reference, so no copy may outlive it.
 */
#include "analyses/GroupWindowCommands.h"

#include "workspace/Workspace.h"

namespace {

void openConnected(Workspace& ws, void (WindowControl::*show)()) {
    if (!ws.state.DatabaseConnected && ws.commands.connectDatabase)
        ws.commands.connectDatabase(); // "Подключить БД KX"
    (ws.window().*show)();
}

} // namespace

void installGroupWindowCommands(Workspace& ws) {
    ws.commands.groupStructure = [&ws] { openConnected(ws, &WindowControl::showStructureWindow); };
    ws.commands.departmentAnalysis = [&ws] {
        openConnected(ws, &WindowControl::showDepartmentWindow);
    };
}
