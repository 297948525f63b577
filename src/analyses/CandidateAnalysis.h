#pragma once

#include <QString>
#include <exception>
#include <optional>

class CandidateList;
class Workspace;
struct Options;
namespace KordonixDB {
struct TAnalysisEmployee;
}

// Steps shared by the database analyses that fill the candidate list.
namespace CandidateAnalysis {

// Runs "Подключить БД KX" when the database is not open; true when it is open afterwards.
bool ensureConnected(Workspace& ws);

// The root group of "Корневая группа": none for its first entry (or no selection),
// otherwise the chosen entry's value.
std::optional<QString> rootGroup(const Options& options);

// One candidate row from an employee record: "Дата" and "Статус" as given.
void addCandidate(CandidateList& list, const KordonixDB::TAnalysisEmployee& e, const QString& date,
                  const QString& status);

// The operator's words of a failure that ended an analysis.
QString errorText(const std::exception& e);

// An analysis ended by a failure: shown in a dialog when interactive; in an unattended
// run logged and written to standard error instead, so that no run waits for an operator.
void reportFailure(Workspace& ws, const QString& text);

// The current date and time in the system's format, as the analyses log it.
QString now();

} // namespace CandidateAnalysis
