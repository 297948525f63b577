#pragma once

class Workspace;

// Puts the import run into ws.commands.importData ("Перенести данные") and its preview
// into ws.commands.previewData ("Проверить без записи").
void installImportCommands(Workspace& ws);
