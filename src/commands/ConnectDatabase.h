#pragma once

#include <QString>

class Workspace;

// The main window's database commands. Both report only through the log pane and the
// version field (Options::DatabaseVersionText); neither shows the connection string.
namespace DatabaseCommands {

// "Подключить БД KX" (RzBitBtn2): (re)opens ws.db with the stored string (asking for one
// when it is empty and the run is interactive), reads the version, sets DatabaseConnected.
void connectDatabase(Workspace& ws);
// "Изменить параметры" (RzBitBtn3): closes, asks for a new string, connects with it.
void changeConnectionParameters(Workspace& ws);

// "Проверить подключение" of the data-source dialog: opens a connection of its own with
// `connectionString`, reads the version and closes it. The text names no part of the string.
QString testConnection(const QString& connectionString);

// Sets ws.commands.connectDatabase, changeConnectionParameters and closeDatabase.
void install(Workspace& ws);

} // namespace DatabaseCommands
