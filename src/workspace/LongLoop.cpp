#include "workspace/LongLoop.h"

#include "workspace/Workspace.h"

#include <QElapsedTimer>
#include <QScopeGuard>

void LongLoop::setMaximum(int maximum) {
    m_ws.progress().setMaximum(maximum);
}

LongLoop::Stopped LongLoop::forEachRow(const std::function<void(int)>& step) {
    // The end is read before every row, as the loops always have.
    return run(
        m_ws.options.HeadrLine + 1, [this] { return m_ws.table.rowCount(); }, 0, step);
}

LongLoop::Stopped LongLoop::forEachItem(int count, const std::function<void(int)>& step) {
    return run(
        0, [count] { return count; }, 1, step);
}

void LongLoop::showProgress() {
    m_wanted = m_shown;
    if (!m_frame)
        return;
    m_ws.progress().setValue(m_shown);
    m_set = m_shown;
}

LongLoop::Stopped LongLoop::run(int first, const std::function<int()>& end, int shownOffset,
                                const std::function<void(int)>& step) {
    m_ended = false;
    m_wanted.reset();
    m_set.reset();
    const qint64 interval = m_ws.pump().frameIntervalMs();
    QElapsedTimer sinceFrame;
    // The steps' lines wait for a frame; the end shows the last position asked for and
    // every line left.
    m_ws.log.holdShown();
    const auto showEnd = qScopeGuard([this] {
        if (m_wanted && m_wanted != m_set)
            m_ws.progress().setValue(*m_wanted);
        m_frame = true;
        m_ws.log.releaseShown();
    });
    for (int p = first; p < end(); ++p) {
        m_shown = p + shownOffset;
        m_frame = interval <= 0 || !sinceFrame.isValid() || sinceFrame.elapsed() >= interval;
        if (m_frame) {
            sinceFrame.start();
            m_ws.log.releaseShown(true);
            m_ws.pump().processEvents();
        }
        if (m_order == Order::ProgressThenStop)
            showProgress();
        if (m_ws.state.StopRequested)
            return p;
        if (m_order == Order::StopThenProgress)
            showProgress();
        step(p);
        if (m_ended)
            break;
    }
    return std::nullopt;
}
