#include "workspace/LongLoop.h"

#include "workspace/Workspace.h"

void LongLoop::setMaximum(int maximum) {
    m_ws.progress().setMaximum(maximum);
}

LongLoop::Stopped LongLoop::forEachRow(const std::function<void(int)>& step) {
    // The end is read before every row, as the loops always have.
    return run(m_ws.options.HeadrLine + 1, [this] { return m_ws.table.rowCount(); }, 0, step);
}

LongLoop::Stopped LongLoop::forEachItem(int count, const std::function<void(int)>& step) {
    return run(0, [count] { return count; }, 1, step);
}

void LongLoop::showProgress() {
    m_ws.progress().setValue(m_shown);
}

LongLoop::Stopped LongLoop::run(int first, const std::function<int()>& end, int shownOffset,
                                const std::function<void(int)>& step) {
    m_ended = false;
    for (int p = first; p < end(); ++p) {
        m_shown = p + shownOffset;
        m_ws.pump().processEvents();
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
