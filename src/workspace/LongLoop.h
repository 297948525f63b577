#pragma once

#include <functional>
#include <optional>

class Workspace;

// The frame of the commands' long loops (the import's rows, the photo export and import,
// the list analysis, the rights filling): before each step it polls the stop request and,
// once per frame of the pump's interval (EventPump::frameIntervalMs, and at the first
// step), lets pending events run, shows the progress and hands the log pane's lines to
// its views, in the order the loop was built with; the last position and the lines are
// shown when the loop ends. Those loops pump events and show their progress through here
// only. The stop request is not cleared here: each command clears it where it starts.
class LongLoop {
public:
    // What follows the events of a step, in order.
    enum class Order {
        StopThenProgress,  // stop check, progress, step
        ProgressThenStop,  // progress, stop check, step: a stop still shows its position
        StepShowsProgress, // stop check, step, which calls showProgress() once it has read enough
    };

    LongLoop(Workspace& ws, Order order) : m_ws(ws), m_order(order) {}

    // A loop whose maximum is set before its preparation does not call this.
    void setMaximum(int maximum);

    // The position a stop request ended the loop before (its step did not run); nullopt
    // when every step ran or a step ended the loop.
    using Stopped = std::optional<int>;

    // The working table's rows below the mapping row and the header rows: r from
    // HeadrLine + 1 while r < rowCount(), read before every row; the progress shows r.
    Stopped forEachRow(const std::function<void(int row)>& step);
    // Items 0 .. count - 1; the progress shows i + 1.
    Stopped forEachItem(int count, const std::function<void(int i)>& step);

    // Shows the running step's position (StepShowsProgress), when its step began a frame.
    void showProgress();
    // Ends the loop once the running step returns; not a stop.
    void endAfterStep() { m_ended = true; }

private:
    Stopped run(int first, const std::function<int()>& end, int shownOffset,
                const std::function<void(int)>& step);

    Workspace& m_ws;
    Order m_order;
    int m_shown = 0;
    bool m_ended = false;
    bool m_frame = true;         // the running step began a frame
    std::optional<int> m_wanted; // the last position a step asked to show
    std::optional<int> m_set;    // the last position shown
};
