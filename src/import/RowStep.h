#pragma once

#include "KordonixDB/WriteResult.h"
#include "import/ImportCounters.h"

#include <QList>
#include <QString>
#include <optional>

struct ImportContext;

// What one step of an import row did. The row loop makes the row's log lines, its
// failed-rows reason, its counters and its preview outcome from these, in one place.
struct StepOutcome {
    enum class Kind {
        Done,        // the step found or changed what the row asks of it
        NothingToDo, // the row asks nothing of it, or it is so already
        Failed,      // refused or not carried out: `reason` says why
        StopRun,     // another process holds the database: the row and the run end here
    };
    Kind kind = Kind::NothingToDo;
    QString reason;        // Failed: in the operator's words (the failed-rows reason)
    bool logged = true;    // Failed: the reason is also a log line
    bool endsRow = false;  // no later step of the row runs
    bool critical = false; // the run keeps its data file and LastUpdate
    std::optional<KordonixDB::Connection::Failure> failure; // StopRun: the write that waited

    static StepOutcome done() { return make(Kind::Done); }
    static StepOutcome nothing() { return make(Kind::NothingToDo); }
    // A refusal the log shows and the failed-rows file gives as the row's reason.
    static StepOutcome refused(QString line) { return make(Kind::Failed, std::move(line)); }
    // A reason for the failed-rows file only.
    static StepOutcome unlogged(QString reason) {
        StepOutcome o = make(Kind::Failed, std::move(reason));
        o.logged = false;
        return o;
    }
    // A write that failed: a lock wait stops the run; any other failure was noted on the
    // connection (the row fails as a critical error when it ends) and the row goes on.
    template <class T> static std::optional<StepOutcome> of(const KordonixDB::WriteResult<T>& w) {
        if (!w.busy())
            return std::nullopt;
        StepOutcome o = make(Kind::StopRun);
        o.failure = w.failure();
        o.endsRow = true;
        return o;
    }
    StepOutcome& endingRow() {
        endsRow = true;
        return *this;
    }
    StepOutcome& criticalToo() {
        critical = true;
        return *this;
    }

private:
    static StepOutcome make(Kind kind, QString reason = {}) {
        StepOutcome o;
        o.kind = kind;
        o.reason = std::move(reason);
        return o;
    }
};

// The row's account while its steps run: log lines in order, the reasons it failed, what
// it adds to the run's counters. Owned by the row loop, fresh for every row.
struct RowReport {
    QList<QString> lines; // not yet written to the log
    QList<QString> reasons;
    bool critical = false;
    int errorRows = 0;
    ImportCounters counted;

    void log(const QString& line) { lines.append(line); }
};

// The employee a row found or created, as the steps after it need to know it.
struct RowEmployee {
    bool existing = false; // found by personnel number (synchronised or recognised)
    bool byNumber = false; // recognised by the number: "табельный существует"
    bool fresh = false;    // created by this row: no links to look for
    bool unknown = false;  // created by another writer since the run started
    bool complete = false; // the row has a group and a name
    bool keysAndLinks = false; // the steps for keys and links run for it
    bool groupMoved = false;   // synchronisation moved it to the row's group
};

// One row's state from its first step to its end.
struct RowState {
    RowReport report;
    RowEmployee employee;
};

// A lock wait of a write in a run's preparation ends the preparation, as a busy read does.
template <class T> void endPreparationIfBusy(const KordonixDB::WriteResult<T>& w) {
    if (w.busy())
        throw KordonixDB::DatabaseError(w.failure()->reason, w.failure()->routine, true);
}

// A step of a row's pipeline.
using RowStep = StepOutcome (*)(ImportContext& run, RowState& row);
