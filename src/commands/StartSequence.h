#pragma once

#include <QStringList>

class Workspace;

// The main window's creation step (its core part) and the one-shot start sequence that
// runs 1500 ms after start, interactive and unattended alike.
namespace StartSequence {

inline constexpr int kStartDelayMs = 1500;

// Creation step: flags, settings, lock, command line, analysis date, option lists.
// `arguments` as QCoreApplication::arguments().
void creationStep(Workspace& ws, const QStringList& arguments);

// The start sequence proper; triggers the commands through ws.commands.
void run(Workspace& ws);

} // namespace StartSequence
