#pragma once

#include "KordonixDB/Connection.h"

#include <QString>

namespace KordonixDB {

// One writing run per database at a time: an exclusive lock of the program's own that a
// run holds while it writes. On SQL Server an application lock owned by the connection's
// session, which the server releases when the session ends (a killed run included); on
// the sandbox an exclusive transaction on a lock file beside the database, which the
// operating system releases with the process, on one machine and across a share. Held
// until release() or the object's end.
class RunLock {
public:
    explicit RunLock(Connection& c) : m_c(c) {}
    ~RunLock() { release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    enum class Outcome {
        Taken,
        Held,   // another run held it for the whole wait
        Failed, // the lock could not be asked for: reason()
    };
    // Waits up to `waitMs` for the lock.
    Outcome take(int waitMs);
    void release();
    bool held() const { return m_held; }
    const QString& reason() const { return m_reason; }

    // The resource name on SQL Server, and the lock file of a sandbox file.
    static const QString kResource;
    static QString lockFileOf(const QString& databaseFile);

private:
    Outcome takeSqlServer(int waitMs);
    Outcome takeSandbox(int waitMs);

    Connection& m_c;
    bool m_held = false;
    QString m_lockConnection; // the sandbox lock file's own connection
    QString m_reason;
};

} // namespace KordonixDB
