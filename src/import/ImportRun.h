#pragma once

#include <functional>

class PreviewRecorder;
class RunAnswers;
class Workspace;
struct ImportContext;
struct ImportCounters;

// "Перенести данные" (RzToolButton1): the working table into the ACS, row by row.
// Preconditions and expected failures are log lines; an unexpected error in a row is
// logged as a critical error of that row and the run goes on. In AutoMode the run ends
// by closing the main window, whatever happened.
namespace ImportRun {

// What a caller may follow of a run, row by row.
struct Hooks {
    // Set for a preview (PreviewRun).
    PreviewRecorder* preview = nullptr;
    std::function<void(int row)> rowStarted;
    // After the row, with the counters as they were before it.
    std::function<void(const ImportContext&, const ImportCounters& before)> rowDone;
    // A stop request ended the rows before `nextRow` (the row the stop line names).
    std::function<void(int nextRow)> stopped;
    // The run's lookups read afresh before every row (after rowStarted), as a run that
    // queried per row would see the database: a reference for the tests.
    bool lookupsPerRow = false;
    // Answers employees, keys and links instead of the run's lookups: a test's reference.
    RunAnswers* answers = nullptr;
    // Runs without the database's run lock, as a writer that knows nothing of it would:
    // for the tests of the statements' own guards against a concurrent writer.
    bool withoutRunLock = false;
};

void run(Workspace& ws, const Hooks& hooks = {});

} // namespace ImportRun
