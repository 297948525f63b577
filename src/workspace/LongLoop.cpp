#include "workspace/LongLoop.h"

#include "workspace/Workspace.h"

#include <QScopeGuard>

LongLoop::LongLoop(Workspace& ws, Order order)
    : LongLoop(ws.pump(), ws.progress(), &ws.state.StopRequested, &ws.log, order) {
    m_ws = &ws;
}

LongLoop::LongLoop(EventPump& pump, Progress& progress, const bool* stopRequested, LogPane* log,
                   Order order)
    : m_pump(pump), m_progress(progress), m_stop(stopRequested), m_log(log), m_order(order) {}

void LongLoop::setMaximum(int maximum) {
    m_progress.setMaximum(maximum);
}

LongLoop::Stopped LongLoop::forEachRow(const std::function<void(int)>& step) {
    Q_ASSERT(m_ws);
    // The end is read before every row, as the loops always have.
    return forEach(
        m_ws->options.HeadrLine + 1, [this] { return m_ws->table.rowCount(); }, 0, step);
}

LongLoop::Stopped LongLoop::forEachItem(int count, const std::function<void(int)>& step) {
    return forEach(
        0, [count] { return count; }, 1, step);
}

void LongLoop::showProgress() {
    m_wanted = m_shown;
    if (!m_frame)
        return;
    m_progress.setValue(m_shown);
    m_set = m_shown;
}

void LongLoop::letEventsRun() {
    if (!m_eventsOwed) {
        if (!frameDue())
            return;
        // A frame begun inside the step also shows a position a step asked for meanwhile.
        m_frame = true;
        if (m_wanted && m_wanted != m_set) {
            m_progress.setValue(*m_wanted);
            m_set = m_wanted;
        }
    }
    runEvents();
}

std::array<LongLoop::Action, 3> LongLoop::actionsOf(Order order) {
    using enum Action;
    switch (order) {
    case Order::StopThenProgress:
        return {Events, Stop, Progress};
    case Order::ProgressThenStop:
        return {Events, Progress, Stop};
    case Order::StepShowsProgress:
        return {Events, Stop, None};
    case Order::ProgressThenEvents:
        return {Progress, Events, Stop};
    case Order::ProgressStopThenEvents:
        return {Progress, Stop, Events};
    case Order::StepLetsEventsRun:
        return {Progress, Stop, None};
    }
    return {None, None, None};
}

// The first step begins a frame, and at interval 0 every step and every call.
bool LongLoop::frameDue() {
    if (m_interval > 0 && m_sinceFrame.isValid() && m_sinceFrame.elapsed() < m_interval)
        return false;
    m_sinceFrame.start();
    return true;
}

void LongLoop::runEvents() {
    m_eventsOwed = false;
    if (m_log)
        m_log->releaseShown(true);
    m_pump.processEvents();
}

LongLoop::Stopped LongLoop::forEach(int first, const std::function<int()>& end, int shownOffset,
                                    const std::function<void(int)>& step) {
    m_ended = false;
    m_wanted.reset();
    m_set.reset();
    m_interval = m_pump.frameIntervalMs();
    m_sinceFrame.invalidate();
    // The steps' lines wait for a frame; the end shows the last position asked for and
    // every line left.
    if (m_log)
        m_log->holdShown();
    const auto showEnd = qScopeGuard([this] {
        if (m_wanted && m_wanted != m_set)
            m_progress.setValue(*m_wanted);
        m_frame = true;
        m_eventsOwed = false;
        if (m_log)
            m_log->releaseShown();
    });
    const std::array<Action, 3> actions = actionsOf(m_order);
    for (int p = first; p < end(); ++p) {
        m_shown = p + shownOffset;
        m_frame = frameDue();
        // A frame's events run at the first place the order or the step lets them.
        m_eventsOwed = m_eventsOwed || m_frame;
        for (const Action a : actions) {
            if (a == Action::Events && m_eventsOwed)
                runEvents();
            else if (a == Action::Progress)
                showProgress();
            else if (a == Action::Stop && m_stop && *m_stop)
                return p;
        }
        step(p);
        if (m_ended)
            break;
    }
    return std::nullopt;
}
