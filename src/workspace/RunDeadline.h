#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class Workspace;

// The deadline of an unattended run. A thread of its own waits out the limit; past it the
// run is ended whatever it waits on (a silent server, a driver that ignores its time-outs):
// "Автоматический запуск прерван: превышено время выполнения" is logged, the log saved and
// the process exits with ExitCode::CriticalError (LogNotWritten when the save failed), so
// LastUpdate stays. The main thread does this when its events still run; when it does not
// answer within the grace period, the deadline's thread saves the pane itself, the main
// thread being held inside one call. Destroying the object (the run ended) cancels it.
class RunDeadline {
public:
    RunDeadline(Workspace& ws, std::chrono::milliseconds limit,
                std::chrono::milliseconds grace = std::chrono::seconds(2));
    ~RunDeadline();
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;

    static const char16_t* const kLine;

private:
    void watch(std::chrono::milliseconds limit, std::chrono::milliseconds grace);

    Workspace& m_ws;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::thread m_thread;
};
