/*
 * Binds the import run and its preview to ws, by reference, as its commands.
 */
#include "import/ImportCommands.h"

#include "import/ImportRun.h"
#include "import/PreviewRun.h"
#include "workspace/Workspace.h"

void installImportCommands(Workspace& ws) {
    ws.commands.importData = [&ws] { ImportRun::run(ws); };
    ws.commands.previewData = [&ws] { PreviewRun::run(ws); };
}
