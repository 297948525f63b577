#pragma once

class Workspace;

// Puts the four photo tools of "Доп. функции" into ws.commands.
void installPhotoCommands(Workspace& ws);
