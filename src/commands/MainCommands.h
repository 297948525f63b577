#pragma once

#include <QStringList>

class Workspace;

// Main-window commands that belong to no subsystem, and the settings load/save
// around the window's life.
namespace MainCommands {

// "Остановить перенос"
void stopTransfer(Workspace& ws);
// Double-click on the log pane.
void clearLog(Workspace& ws);
// A drop-down choice in the mapping row: column's mapping cell takes `entry`. The mapping
// is then the one the next load in this session restores, and it is stored at close.
void chooseMapping(Workspace& ws, int column, const QString& entry);
// Creation step 4: hide the settings panels and disable the import commands.
void applyLock(Workspace& ws);
// Double-click on the clock: shows the connection and import panels again.
void unlock(Workspace& ws);

// loadset from the settings file next to the executable; returns lines for the log pane.
QStringList loadSettings(Workspace& ws);
// saveset into that file, atomically; a write failure is reported and the caller goes on.
bool saveSettings(Workspace& ws);

// Close sequence: close the database, release the service, save the settings.
void closeSequence(Workspace& ws);

} // namespace MainCommands
