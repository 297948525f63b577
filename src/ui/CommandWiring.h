#pragma once

class Workspace;

// Puts the commands that are built into ws.commands, so that the controls, the start
// sequence and headless runs trigger the same code.
void installMainCommands(Workspace& ws);
