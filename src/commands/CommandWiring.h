#pragma once

class Workspace;

// Puts the commands of this layer (files, connection, service, log, lock) into
// ws.commands, so that the controls, the start sequence and headless runs trigger the same
// code. The subsystems above install their own (installImportCommands, ...); the main
// window installs them all (installAllCommands).
void installMainCommands(Workspace& ws);
