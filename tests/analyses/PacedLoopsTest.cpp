// Two analyses' loops under a frame interval longer than any run: only the first step and
// the end make a frame. The events run that seldom, yet the stop request is read before
// every step, the progress ends on the last position and every log line reaches the views
// in order. Interval 0 (a frame per step and per walk visit) for contrast.
#include "AnalysisFixture.h"
#include "GroupFixture.h"
#include "analyses/Attendance.h"
#include "analyses/GroupStructure.h"

using namespace analysis_test;

namespace {

constexpr int kLongFrame = 10'000;
constexpr int kPassed = 40;    // employees with a passage: the attendance loop's steps
constexpr int kNewGroups = 30; // empty groups added below "Филиал"

enum class Loop {
    Attendance, // "Анализ по посещаемости", last passage: everyone listed
    EmptyGroups, // "Удалить пустые группы" and the tree rebuilt, on its own log pane
};

struct PacedLoops : AnalysisFixture {
    QStringList shown; // what the views were handed, since the pane was last emptied

    void follow(LogPane& pane) {
        QObject::connect(&pane, &LogPane::linesShown, &pane,
                         [this](const QStringList& lines) { shown += lines; });
        QObject::connect(&pane, &LogPane::cleared, &pane, [this] { shown.clear(); });
    }
};

TEST_F(PacedLoops, EventsRunOncePerFrameWhileStopProgressAndLinesKeepEveryStep) {
    // "Головной офис" and its three sub-groups are empty; "Филиал" has members, so the
    // removal walks its 31 empty sub-groups without marking it.
    for (int n = 1; n <= kPassed; ++n) {
        employee(n, u"Сотрудник%1"_s.arg(n, 2, 10, QChar(u'0')), QString::number(n), kBranch);
        passage(n, u"2024-03-01 08:00:00"_s);
    }
    GroupFixture groups(ws.db);
    for (int n = 1; n <= kNewGroups; ++n)
        groups.group(u"Пустая %1"_s.arg(n, 2, 10, QChar(u'0')), u'{' + kBranch + u'}');
    const int visits = 3 + 1 + kNewGroups; // the sub-groups the removal walks
    const int marked = 1 + visits;         // "Головной офис" too

    // clang-format off
    const struct {
        const char* name;
        Loop loop;
        int frameMs;
        int stopAfter;       // rows listed when "Остановить перенос" is pressed; 0: never
        int pumps;
        QList<int> progress; // every value shown
        int produced;        // rows listed, or groups marked removed
        bool stopLine;
    } cases[] = {
        {"attendance to the end", Loop::Attendance, kLongFrame, 0, 1, {1, kPassed, 0}, kPassed,
         false},
        // The 12th row listed presses the stop: no events have run since the first step.
        {"attendance stopped before the 13th step", Loop::Attendance, kLongFrame, 12, 1,
         {1, 13, 0}, 12, true},
        // Two roots in each of the removal and the rebuilt tree; the walk's visits pump
        // nothing more.
        {"empty groups", Loop::EmptyGroups, kLongFrame, 0, 2, {1, 2, 0, 1, 2, 0}, marked, false},
        {"empty groups, a frame per step", Loop::EmptyGroups, 0, 0, 2 + visits + 2,
         {1, 2, 0, 1, 2, 0}, marked, false},
    };
    // clang-format on
    follow(ws.log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ports.pump.frameMs = c.frameMs;
        ports.pump.processed = 0;
        ports.progress.values.clear();
        int produced = 0;
        QStringList lines;
        if (c.loop == Loop::Attendance) {
            ws.options.LastFind = true;
            const QMetaObject::Connection press =
                QObject::connect(&ws.candidates, &CandidateList::rowsAppended, &ws.candidates, [&] {
                    if (ws.candidates.rows().size() == c.stopAfter)
                        ws.state.StopRequested = true;
                });
            Attendance::run(ws);
            QObject::disconnect(press);
            produced = int(ws.candidates.rows().size());
            lines = ws.log.lines();
        } else {
            sandbox.exec(u"UPDATE EmployeeGroup SET IsRemoved = 0"_s);
            GroupStructure structure(ws.db, ports.pump, ports.progress);
            follow(structure.log);
            structure.removeEmptyGroups();
            lines = structure.log.lines();
            produced = int(lines.filter(u"Удаленна группа <"_s).size());
        }
        EXPECT_EQ(ports.pump.processed, c.pumps);
        EXPECT_EQ(ports.progress.values, c.progress);
        EXPECT_EQ(produced, c.produced);
        EXPECT_EQ(lines.contains(u"Процесс прерван"_s), c.stopLine);
        // Every line, also those written between frames, was handed on in the pane's order.
        EXPECT_EQ(shown.join(u'\n').toStdString(), lines.join(u'\n').toStdString());
    }
}

} // namespace
