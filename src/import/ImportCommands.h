#pragma once

class Workspace;

// Puts the import run into ws.commands.importData ("Перенести данные").
void installImportCommands(Workspace& ws);
