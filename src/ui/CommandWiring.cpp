/*
 * Stores the file-opening command in the workspace, then hands the same workspace to the database
 * and service installers.
 */
#include "ui/CommandWiring.h"

#include "KordonixDB/ConnectCommand.h"
#include "service/ServiceConnection.h"
#include "source/FileLoading.h"
#include "ui/Workspace.h"

void installMainCommands(Workspace& ws) {
    ws.commands.openFile = [&ws] { FileLoading::openFile(ws); };
    KordonixDB::installDatabaseCommands(ws);
    ServiceCommands::wire(ws);
}
