#pragma once

struct ImportContext;

// Base-station mode: employees found by phone number in the database, then read,
// corrected and created through the service, each new one with a generated PIN code
// (unique among all employees) and a generated key in slot 1 (unique among held keys).
// A failing service call is one log line for the row; database errors pass (the row fails).
namespace BaseStation {

inline constexpr int kPinLowest = 99999, kPinHighest = 999998;
inline constexpr int kKeyLowest = 9999, kKeyHighest = 99998;

// True when the row was handled and ends here: the step runs for a row without an
// employee whose phone column is mapped and whose phone cell is not empty.
bool processRow(ImportContext& ctx);

} // namespace BaseStation
