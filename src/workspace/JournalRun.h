#pragma once

#include "journal/JournalRecorder.h"

#include <QString>
#include <memory>

class Workspace;

// A writing run's entry in the change journal: from here to end() every change of the
// workspace's database connection and every changing operation of its service is
// recorded, then folded into the journal with the run's counts and how it ended. Nothing
// when the workspace has no journal file, or when a run is being recorded already (the
// candidate pass of an import belongs to the import). A journal that cannot be opened is
// said in the log once and the run goes on.
class JournalRun {
public:
    // `dataFile`: the file the run reads, if any.
    JournalRun(Workspace& ws, const QString& source, const QString& dataFile = {},
               qint64 undoes = 0);
    ~JournalRun();
    JournalRun(const JournalRun&) = delete;
    JournalRun& operator=(const JournalRun&) = delete;

    bool recording() const { return m_recorder != nullptr; }
    qint64 id() const { return m_run.id; }
    void setOutcome(const QString& outcome) { m_run.outcome = outcome; }
    void end();

    static const QString kDone;
    // The line of a run's start: the journal's size.
    static QString sizeLine(qint64 bytes, qint64 changes);

private:
    Workspace& m_ws;
    Journal::Run m_run;
    std::unique_ptr<Journal::Recorder> m_recorder;
};
