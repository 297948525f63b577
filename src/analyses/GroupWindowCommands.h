#pragma once

class Workspace;

// "Анализ структуры" and "Анализ подразделений" into ws.commands: each runs the connect
// command when the database is not connected, then opens its window, connected or not.
void installGroupWindowCommands(Workspace& ws);
