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

// Settles the notes a base-station run before this one left (PendingNotes): a creation
// in flight is completed with its phone and key when the PIN code finds the person, or
// dropped; a key the service could not be reached to assign is assigned, unless the
// person is gone, has a key in slot 1 or had this key before (withdrawn on purpose). Each
// is a log line. A key still out of reach keeps its note, and fails the run as critical.
void settlePending(ImportContext& ctx);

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
