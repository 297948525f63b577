#pragma once

#include "KordonixDB/RunLock.h"
#include "workspace/JournalRun.h"

#include <QString>
#include <optional>

class Workspace;

// A run that writes holds the database's run lock (KordonixDB::RunLock) from here to its
// end, after any question it asks: it waits for another run as long as "RunLockWait"
// says, then refuses with `refusal` in the log. Without a database connection there is
// nothing to hold and the run goes on. A run entered is recorded in the change journal
// (JournalRun) until release() or its end; `source` names it there, `dataFile` is the file
// it reads, `undoes` the run it undoes.
class WritingRun {
public:
    WritingRun(Workspace& ws, const QString& refusal, const QString& source = {},
               const QString& dataFile = {}, qint64 undoes = 0);
    bool entered() const { return m_entered; }
    void setOutcome(const QString& outcome) {
        if (m_journal)
            m_journal->setOutcome(outcome);
    }
    void release() {
        m_journal.reset();
        m_lock.release();
    }

    static const QString kImportRefused;
    static const QString kPassRefused;

private:
    KordonixDB::RunLock m_lock;
    std::optional<JournalRun> m_journal;
    bool m_entered = true;
};
