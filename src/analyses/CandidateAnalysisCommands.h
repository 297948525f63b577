#pragma once

class Workspace;

// Puts the analyses that fill the candidate list into ws.commands: "Поиск отсутств. в
// списке", "Анализ по посещаемости" (also the check-log run's command) and "Анализ по дате
// увольнения".
void installCandidateAnalysisCommands(Workspace& ws);
