#pragma once

#include "import/PreviewRecorder.h"

#include <QByteArray>
#include <QString>
#include <memory>

class Workspace;

// "Проверить без записи": the import run over the loaded table with every write and every
// changing service call recorded instead of made. The database is read as the run reads
// it; nothing is written to it, no service operation that changes anything is called, the
// data file, LastUpdate, the settings and the candidate list stay as they are. The log
// pane gets a start line, the counts per outcome and the report's name; an unattended
// run saves the log and ends.
namespace PreviewRun {

struct Result {
    std::shared_ptr<const PreviewRecorder> recorder;
    QString reportPath; // empty when the report could not be written (or no row was run)
};

Result run(Workspace& ws);

// The report: one line per source row (row, personnel number, full name, outcome, actions,
// reason, what cannot be predicted exactly, the lines the run would log), then, for a
// stopped preview, its stop line; ";"-separated, UTF-8 with a mark.
QByteArray report(const PreviewRecorder& recorder);
// "hh_mm_ss_dd_MM_yyyy_Preview.csv" of now, next to the executable.
QString reportPath();

} // namespace PreviewRun
