#include "windows/AllCommands.h"

#include "commands/CommandWiring.h"
#include "import/ImportCommands.h"

void installAllCommands(Workspace& ws) {
    installMainCommands(ws);
    installImportCommands(ws);
}
