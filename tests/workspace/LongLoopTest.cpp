// The order of events, stop check, progress and step in each form of the long-loop frame.
#include "workspace/LongLoop.h"

#include "support/ScriptedPorts.h"
#include "workspace/Workspace.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Order = LongLoop::Order;

struct LongLoopFrame : ::testing::Test {
    ScriptedPorts ports;
    Workspace ws;
    QStringList trace;
    int stopAt = 0; // the processEvents call that presses the stop; 0: none

    LongLoopFrame() {
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ports.pump.onProcess = [this](int n) {
            trace << u"events"_s;
            if (n == stopAt)
                ws.state.StopRequested = true;
        };
        ports.progress.onValue = [this](int v) { trace << u"progress %1"_s.arg(v); };
        // Row 0 is the mapping row, row 1 a header row: rows 2 to 4 are stepped.
        ws.options.HeadrLine = 1;
        ws.table.resize(1, 5);
    }

    // The step of every case: traced, and showing its own progress or letting the events
    // run in the form that asks it.
    std::function<void(int)> step(LongLoop& loop, Order order) {
        return [this, &loop, order](int p) {
            trace << u"step %1"_s.arg(p);
            if (order == Order::StepShowsProgress)
                loop.showProgress();
            if (order == Order::StepLetsEventsRun)
                loop.letEventsRun();
        };
    }
};

TEST_F(LongLoopFrame, EachFormKeepsItsOrderAndAStopEndsBeforeTheStepItNames) {
    const QString e = u"events"_s;
    // clang-format off
    const struct {
        const char* name;
        Order order;
        bool rows;        // the table's rows, else two items
        bool stopBefore;  // a stop requested before the loop starts
        int stopAt;
        QStringList expected;
        std::optional<int> stopped;
    } cases[] = {
        {"rows, stop then progress", Order::StopThenProgress, true, false, 2,
         {e, u"progress 2"_s, u"step 2"_s, e}, 3},
        {"rows, progress then stop", Order::ProgressThenStop, true, false, 2,
         {e, u"progress 2"_s, u"step 2"_s, e, u"progress 3"_s}, 3},
        {"rows, the step shows", Order::StepShowsProgress, true, false, 2,
         {e, u"step 2"_s, u"progress 2"_s, e}, 3},
        {"rows to the end", Order::StopThenProgress, true, false, 0,
         {e, u"progress 2"_s, u"step 2"_s, e, u"progress 3"_s, u"step 3"_s,
          e, u"progress 4"_s, u"step 4"_s}, std::nullopt},
        {"items count from 0 and show from 1", Order::ProgressThenStop, false, false, 0,
         {e, u"progress 1"_s, u"step 0"_s, e, u"progress 2"_s, u"step 1"_s}, std::nullopt},
        {"items, stop at the second", Order::StopThenProgress, false, false, 2,
         {e, u"progress 1"_s, u"step 0"_s, e}, 1},
        // The frame does not clear a stop left from before: the first step does not run.
        {"a stop left before the loop", Order::StopThenProgress, true, true, 0, {e}, 2},
        {"a stop left, progress then stop", Order::ProgressThenStop, true, true, 0,
         {e, u"progress 2"_s}, 2},
        {"rows, progress then events", Order::ProgressThenEvents, true, false, 2,
         {u"progress 2"_s, e, u"step 2"_s, u"progress 3"_s, e}, 3},
        // A stop pressed in the events is read before the next step: this one still runs.
        {"rows, progress, stop, events", Order::ProgressStopThenEvents, true, false, 2,
         {u"progress 2"_s, e, u"step 2"_s, u"progress 3"_s, e, u"step 3"_s, u"progress 4"_s},
         4},
        {"rows, the step lets events run", Order::StepLetsEventsRun, true, false, 2,
         {u"progress 2"_s, u"step 2"_s, e, u"progress 3"_s, u"step 3"_s, e, u"progress 4"_s},
         4},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        ports.pump.processed = 0;
        ws.state.StopRequested = c.stopBefore;
        stopAt = c.stopAt;
        LongLoop loop(ws, c.order);
        const LongLoop::Stopped stopped = c.rows ? loop.forEachRow(step(loop, c.order))
                                                 : loop.forEachItem(2, step(loop, c.order));
        EXPECT_EQ(trace, c.expected) << trace.join(u", "_s).toStdString();
        EXPECT_EQ(stopped, c.stopped);
    }
}

} // namespace
