#pragma once

#include <QElapsedTimer>
#include <array>
#include <functional>
#include <optional>

class EventPump;
class LogPane;
class Progress;
class Workspace;

// The frame of the commands' long loops (the import's rows, the photo tools, the analyses,
// the rights passes, the candidate passes): before each step it polls the stop request
// and, once per frame of the pump's interval (EventPump::frameIntervalMs, and at the first
// step), lets pending events run, shows the progress and hands the log pane's lines to
// its views, in the order the loop was built with; the last position and the lines are
// shown when the loop ends. Those loops pump events and show their progress through here
// only. The stop request is not cleared here: each command clears it where it starts.
class LongLoop {
public:
    // What comes before each step, in order. Without a stop request to poll, the stop
    // check does nothing.
    enum class Order {
        StopThenProgress,       // events, stop check, progress, step
        ProgressThenStop,       // events, progress, stop check, step: a stop shows its position
        StepShowsProgress,      // events, stop check, step, which calls showProgress()
        ProgressThenEvents,     // progress, events, stop check, step
        ProgressStopThenEvents, // progress, stop check, events, step
        StepLetsEventsRun,      // progress, stop check, step, which calls letEventsRun()
    };

    // The workspace's pump, progress, stop request and log pane.
    LongLoop(Workspace& ws, Order order);
    // A window's or a pass's own ports: `stopRequested` null polls no stop, `log` null
    // holds no lines. All must outlive the loop.
    LongLoop(EventPump& pump, Progress& progress, const bool* stopRequested, LogPane* log,
             Order order);

    // A loop whose maximum is set before its preparation does not call this.
    void setMaximum(int maximum);

    // The position a stop request ended the loop before (its step did not run); nullopt
    // when every step ran or a step ended the loop.
    using Stopped = std::optional<int>;

    // The working table's rows below the mapping row and the header rows: r from
    // HeadrLine + 1 while r < rowCount(), read before every row; the progress shows r.
    // Only a loop built on a Workspace.
    Stopped forEachRow(const std::function<void(int row)>& step);
    // Items 0 .. count - 1; the progress shows i + 1.
    Stopped forEachItem(int count, const std::function<void(int i)>& step);
    // Positions from `first` while below end(), read before every step (a list the events
    // may shorten); the progress shows the position + shownOffset.
    Stopped forEach(int first, const std::function<int()>& end, int shownOffset,
                    const std::function<void(int)>& step);

    // Shows the running step's position (StepShowsProgress), when its step began a frame.
    void showProgress();
    // Lets events run inside a step: the events of the frame the step began, or of a frame
    // due meanwhile (a long step, or StepLetsEventsRun); at interval 0 every call.
    void letEventsRun();
    // Ends the loop once the running step returns; not a stop.
    void endAfterStep() { m_ended = true; }

private:
    enum class Action { Events, Stop, Progress, None };
    static std::array<Action, 3> actionsOf(Order order);
    bool frameDue();
    void runEvents();

    Workspace* m_ws = nullptr; // the table forEachRow walks
    EventPump& m_pump;
    Progress& m_progress;
    const bool* m_stop;
    LogPane* m_log;
    Order m_order;
    int m_interval = 0;
    QElapsedTimer m_sinceFrame;
    int m_shown = 0;
    bool m_ended = false;
    bool m_frame = true;         // the running step began a frame
    bool m_eventsOwed = false;   // a frame began whose events have not run yet
    std::optional<int> m_wanted; // the last position a step asked to show
    std::optional<int> m_set;    // the last position shown
};
