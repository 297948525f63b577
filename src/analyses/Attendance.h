#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class Workspace;
struct Options;

// "Анализ по посещаемости": employees in scope put on the candidate list for blocking,
// each with the date of the newest passage recorded in `log`; then handed to the
// candidate window's automatic processing. The unattended check-log run ends here.
//
// Modes (radio group of "Анализ базы"):
// - by boundary date and by period: employees with no passage at or after the boundary
//   moment, "Дата" the newest passage of any time (empty when they never passed);
// - last passage: every employee that ever passed, with the newest passage's date.
namespace Attendance {

enum class Mode { None, BoundaryDate, LastPassage, Period };

// The selected mode; hand-edited settings may select none (the first selected one wins).
Mode modeOf(const Options& options);

// The moment a passage must reach not to list an employee: midnight starting the day of
// "Граничная дата анализа" (today when unset), or midnight starting today minus N days.
// nullopt in the other modes.
std::optional<QDateTime> boundary(const Options& options, Mode mode, const QDateTime& now);

void run(Workspace& ws);

} // namespace Attendance
