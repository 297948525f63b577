#pragma once

class Workspace;

// The main window's database commands. Both report only through the log pane and the
// version field (Options::DatabaseVersionText); neither shows the connection string.
namespace KordonixDB {

// "Подключить БД KX": (re)opens ws.db with the stored string (asking for one when it is
// empty and the run is interactive), reads the version, sets DatabaseConnected.
void RzBitBtn2Click(Workspace& ws);
// "Изменить параметры": closes, asks for a new string, connects with it.
void RzBitBtn3Click(Workspace& ws);

// Sets ws.commands.connectDatabase and ws.commands.closeDatabase.
void installDatabaseCommands(Workspace& ws);

} // namespace KordonixDB
