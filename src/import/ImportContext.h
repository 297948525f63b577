#pragma once

#include "KordonixDB/Connection.h"
#include "KordonixDB/Records.h"
#include "import/EmployeeLookups.h"
#include "import/FailedRows.h"
#include "import/ImportCounters.h"
#include "import/RowPipeline.h"
#include "import/RowReader.h"
#include "source/ColumnMapping.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PreviewRecorder;
class Workspace;

// What one import run holds from its preparation to its end: the run's state that the
// steps of a row read (and the lookups they keep current). What a row did is its own
// (RowState) until the row loop adds it here. Owned by the run, on its stack.
struct ImportContext {
    explicit ImportContext(Workspace& workspace) : ws(workspace) {}

    Workspace& ws;
    KordonixDB::TUserData record; // the row record: indexes once per run, values per row
    ColumnResolution columns;
    RowReader::RowFormats formats;
    RowReader::RowCells cells; // the current row's mapped cells, read once for every step
    RowReader::RowFlags flags; // of the current row
    int row = 0;               // the current table row
    RowPipeline::Kind kind = RowPipeline::Kind::Plain; // of the run, chosen by its preparation
    EmployeeLookups lookups;        // read when the run starts, kept current by its writes
    RunAnswers* answers = &lookups; // employees, keys and links: the lookups, or a test's

    QString importGroupId; // the root group chosen or created for the run
    QString rootPath;      // path of the chosen root group
    QString phoneDescription;
    QByteArray photoBuffer;
    QStringList employeeIds; // one element, for the service's move operation
    bool criticalError = false;
    // Database errors that routines swallowed during the current row (or the preparation).
    static constexpr int kKeptRowFailures = 10;
    QList<KordonixDB::Connection::Failure> rowFailures;
    qint64 rowFailureCount = 0;
    // Rows that failed or were refused for their data (not in the summary's counters).
    int errorRows = 0;
    ImportCounters counters;
    // Why the current row failed, in the operator's words (made when the row ends), and
    // every failed row of the run, for the failed-rows file.
    QString rowRefusal;
    QList<FailedRows::Row> failedRows;
    // Set for a preview: the run records instead of writing, and keeps the candidate
    // list, the failed-rows file, the log file, LastUpdate and the data file as they are.
    PreviewRecorder* preview = nullptr;

    // A column is mapped to "Табельный номер".
    bool tabColumn() const { return record.TabNumberind >= 0; }
    // A column is mapped to "Авто гос. номер": the run imports vehicles.
    bool vehicleRun() const { return record.AutoNumberInd >= 0; }
    // Both SAP columns are mapped: the run may rearrange groups.
    bool sapColumns() const { return record.SapGroupIdInd >= 0 && record.SapParentGroupIdInd >= 0; }
    QString fullName() const;
};
