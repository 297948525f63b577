#pragma once

#include "import/RowStep.h"

#include <functional>

struct EmployeeLookups;
struct ImportContext;

// Base-station mode: employees found by phone number in the database, then read,
// corrected and created through the service, each new one with a generated PIN code
// (unique among all employees) and a generated key in slot 1 (unique among held keys).
// A failing service call is one log line for the row; database errors pass (the row fails).
namespace BaseStation {

inline constexpr int kPinLowest = 99999, kPinHighest = 999998;
inline constexpr int kKeyLowest = 9999, kKeyHighest = 99998;

// The step of a base-station row: for a row whose phone column is mapped and whose phone
// cell is not empty, nothing otherwise.
StepOutcome employeeByPhone(ImportContext& ctx, RowState& row);

// The draws of a new employee's values: a value of the range, drawn again while the run's
// lookups (loadBaseStation, kept current by the run) have it: a PIN code held by any
// employee, removed ones included; a key number held in force by anyone. Fails with
// NoFreeValueError when every draw is taken.
int drawPin(const EmployeeLookups& lookups);
int drawKeyNumber(const EmployeeLookups& lookups);

// The random source of the draws: a whole number from 0 to `count` - 1. Tests install a
// scripted one; an empty function restores the system's generator.
void setRandomSource(std::function<int(int count)> source);

} // namespace BaseStation
