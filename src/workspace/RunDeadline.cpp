#include "workspace/RunDeadline.h"

#include "shell/AppState.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

const char16_t* const RunDeadline::kLine =
    u"Автоматический запуск прерван: превышено время выполнения";

namespace {

[[noreturn]] void endProcess(int code) {
    std::fflush(nullptr);
    // No destructors: the main thread may be inside a driver call that would never return.
    std::_Exit(code);
}

} // namespace

RunDeadline::RunDeadline(Workspace& ws, std::chrono::milliseconds limit,
                         std::chrono::milliseconds grace)
    : m_ws(ws), m_thread([this, limit, grace] { watch(limit, grace); }) {}

RunDeadline::~RunDeadline() {
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RunDeadline::watch(std::chrono::milliseconds limit, std::chrono::milliseconds grace) {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, limit, [this] { return m_cancelled; }))
        return;
    const QString line = QString::fromUtf16(kLine);
    Workspace* ws = &m_ws;
    // The main thread, between two steps of whatever it runs: the pane is its own.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [ws, line] {
                ws->log.add(line);
                ws->saveLog(OperationLog::DateTag());
                endProcess(ws->state.LogNotWritten ? ExitCode::LogNotWritten
                                                   : ExitCode::CriticalError);
            },
            Qt::QueuedConnection);
    if (m_wake.wait_for(lock, grace, [this] { return m_cancelled; }))
        return;
    // The main thread is held inside one call and touches nothing: save from here.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    QStringList lines = ws->log.unsavedLines();
    lines.append(line);
    const bool saved = OperationLog::Append(lines, OperationLog::DateTag()).ok;
    endProcess(saved ? ExitCode::CriticalError : ExitCode::LogNotWritten);
}
