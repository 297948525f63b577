#pragma once

#include "workspace/CandidateList.h"

class Workspace;

// The candidate window's two passes as its buttons run them.
namespace CandidateCommands {

inline const QString kConfirmTitle = QStringLiteral("Анализ на удаление сотрудников");
inline const QString kNothingSelected = QStringLiteral("Не выбрано ни одного сотрудника");
inline const QString kNoStatusSelected =
    QStringLiteral("У выбранных сотрудников нет статуса «Заблок.» или «Разблок.»");

// The pass context of this moment: the workspace's log, pump and connection fields.
CandidatePassContext passContext(Workspace& ws);

// "Подключиться и удалить выбранных" (DeleteButton) and "Подключиться и заблок./разблок.
// выбранных" (BlockButton). Each asks the operator first (Enter answers no), with the number
// of marked employees the pass will change (for the block pass, those marked "Заблок." or
// "Разблок."); a "no" changes nothing and is logged. With nothing to act on, a message says
// so and nothing is asked or run. A failing pass stops where it failed; what it did before
// stays, the window stays open, and the failure is shown and logged.
void deleteSelected(Workspace& ws);
void blockSelected(Workspace& ws);

} // namespace CandidateCommands
