#pragma once

#include "service/ServiceConnection.h"

class Workspace;

namespace ServiceCommands {

ServiceSettings settingsOf(const Workspace& ws);

// "Проверить" (RzBitBtn4): status field and one log line.
void checkService(Workspace& ws);
// Close sequence: drops the main connection.
void releaseService(Workspace& ws);

// Sets commands.checkService / releaseService and the candidate list's configuration
// source. The "Service" section of the settings file is read again at every check and
// every candidate pass, so that namespaces and CaFile need no restart.
void wire(Workspace& ws);

// The rights window's connection: dialogs on empty fields, timeouts 5000/300000 ms on the
// main channels, probe, status "Версия БД " + version, pump, wait 500 ms. Returns false
// (after the error dialog, with `rights` dropped) when the command must end. `rights`
// is the command's own connection, made with ServiceConnection::onChannelsOf(ws.service).
bool openRightsConnection(Workspace& ws, ServiceConnection& rights);

} // namespace ServiceCommands
