#pragma once

class Workspace;

// Every subsystem's commands into ws.commands: the main window's whole command set.
void installAllCommands(Workspace& ws);
