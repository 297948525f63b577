#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class Workspace;

// "Поиск отсутств. в списке": every employee in scope whose personnel number is not in
// the working table's "Табельный номер" column becomes a candidate; the log pane is also
// saved into a file of the run's own. Changes nothing in the database.
namespace AbsentFromList {

// The list cell's number in canonical form (no leading zeros, "-" for negatives), or
// nullopt when the trimmed cell is not a whole 64-bit decimal, is 0 or is above 4294967295.
std::optional<QString> listNumber(QStringView cell);

// The file the run saves the log pane into: executable folder + "hh_nn_ss_dd_mm_yyyy" of
// `at` + "_Log_DeleteEmp.txt".
QString logFilePath(const QDateTime& at);

void run(Workspace& ws);

} // namespace AbsentFromList
