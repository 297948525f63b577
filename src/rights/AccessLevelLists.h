#pragma once

#include "service/Contracts.h"

#include <QStringList>
#include <optional>
#include <vector>

// The complete list of an employee's own access levels that the three access-level
// commands send, built from what GetAccessLevelsByEmployeeID returned. Levels marked
// removed in the answer are never sent back; end dates of kept levels go back exactly as
// received. Ticked identifiers are in the database form (braces); ids are compared
// without regard to braces and letter case.
namespace AccessLevelLists {

// "Присвоить УД": the own levels, every ticked one given `endDate` (none = unlimited);
// a ticked level the employee lacks is appended with its ticked identifier.
std::vector<AccessLevelPeriod> forAssign(const LAccessLevelsData& own, const QStringList& ticked,
                                         const std::optional<QString>& endDate);

// "Удалить выбранные УД": the own levels that are not ticked.
std::vector<AccessLevelPeriod> forRemove(const LAccessLevelsData& own, const QStringList& ticked);

} // namespace AccessLevelLists
