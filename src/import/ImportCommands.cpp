#include "import/ImportCommands.h"

#include "commands/Workspace.h"
#include "import/ImportRun.h"

void installImportCommands(Workspace& ws) {
    ws.commands.importData = [&ws] { ImportRun::run(ws); };
}
