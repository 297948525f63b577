#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Copies a sandbox's write-ahead log into its database file on a thread and connection of
// its own, every few milliseconds while statements are sent, so that a long run of statements that
// each commit on their own does not stop to copy the pages. The writing connection keeps its
// automatic checkpoint as the bound on the log; it then finds most pages copied already. Copies
// take no write lock and wait for no one: a copy that meets a lock is left to the next one.
namespace KordonixDB {

class Checkpointer {
public:
    explicit Checkpointer(QString file);
    ~Checkpointer(); // stops the thread, after the copy under way
    // A statement was sent on the writing connection; without one there is nothing to copy.
    void noteStatement() { m_statements.fetch_add(1, std::memory_order_relaxed); }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

private:
    void loop();

    const QString m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<qint64> m_statements{0};
    std::thread m_thread;
};

} // namespace KordonixDB
