#pragma once

#include "KordonixDB/RunLock.h"

#include <QString>

class Workspace;

// A run that writes holds the database's run lock (KordonixDB::RunLock) from here to its
// end, after any question it asks: it waits for another run as long as "RunLockWait"
// says, then refuses with `refusal` in the log. Without a database connection there is
// nothing to hold and the run goes on.
class WritingRun {
public:
    WritingRun(Workspace& ws, const QString& refusal);
    bool entered() const { return m_entered; }
    void release() { m_lock.release(); }

    static const QString kImportRefused;
    static const QString kPassRefused;

private:
    KordonixDB::RunLock m_lock;
    bool m_entered = true;
};
