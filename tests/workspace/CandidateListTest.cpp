// Candidate passes and their automatic processing over a recording transport, with a
// simulated clock.
#include "workspace/CandidateList.h"

#include "commands/CandidateCommands.h"
#include "commands/CandidateProcessing.h"
#include "service/ServiceError.h"
#include "service/ServiceTestSupport.h"
#include "shell/Clock.h"
#include "support/ScriptedPorts.h"
#include "workspace/Workspace.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kNs = "http://kordonix.local/LNetworkServer";
// The answer to the version probe that opens a pass. Its value ends up in the list's status text.
QByteArray version() {
    return soapResponse(
        "<GetVariableResponse xmlns=\"" + kNs +
        "\"><GetVariableResult><Value>3.2.15</Value></GetVariableResult></GetVariableResponse>");
}
// An operation's response element with nothing in it, which the passes accept as success.
QByteArray empty(const char* op) {
    return soapResponse("<" + QByteArray(op) + "Response xmlns=\"" + kNs + "\"/>");
}

// A candidate list whose connection posts into a recorder and whose time comes from now. Replies
// are used up in the order they are queued, and the constructor queues the version reply first,
// because a pass asks for the version before anything else. list is a reference into ws, so ws has
// to be declared before it.
struct Pass {
    Recorder rec;
    ScriptedPorts ports;
    Workspace ws;
    CandidateList& list = ws.candidates;
    int closed = 0;
    QList<std::pair<int, int>> progress;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    Pass() {
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        // From here on, the channels the connection opens come from the recorder, so requests land
        // in rec.posts.
        list.connection.resetChannels(rec.factory());
        QObject::connect(&list, &CandidateList::closeRequested, &list, [this] { ++closed; });
        QObject::connect(&list, &CandidateList::progressChanged, &list, [this](int v, int m) {
            progress.append({v, m});
        });
        // The clock reads now at each call, so a test can move time forward by assigning to it.
        Clock::setSource([this] { return now; });
        rec.reply(version());
    }
    // The clock source is shared and holds a pointer to this object. Left in place, it would read
    // a destroyed Pass in a later test.
    ~Pass() { Clock::setSource({}); }
    void replies(const char* op, int n) {
        for (int i = 0; i < n; ++i)
            rec.reply(empty(op));
    }
    // Fills in what the passes need: names, id and status. The patronymic stays empty, which is
    // why the log lines expected below end in a blank after "И".
    void add(const QString& last, const QString& id, const QString& status,
             const QString& first = u"И"_s) {
        list.AddCandidateRow({}, last, first, {}, {}, {}, id, status);
    }
    // Counts opening tags, so each employee counts once. Post 0 is the version probe, so batches
    // start at post 1.
    int idCount(size_t post) const { return int((*rec.posts)[post].body.count("<r:guid>")); }
    QString log() const { return ws.log.lines().join(u'\n'); }
    size_t calls(const char* op) const {
        return size_t(std::count_if(rec.posts->begin(), rec.posts->end(), [op](const auto& p) {
            // The slash makes the whole operation name match, not just the tail of a longer one.
            return p.soapAction.endsWith("/" + QByteArray(op));
        }));
    }
};

TEST(CandidatePasses, BlockBatchesOfAtMost1500) {
    // 3001 gives two full batches and one of a single row; 1500 gives exactly one, with no empty
    // batch after it.
    for (const int n : {3001, 1500}) {
        Pass p;
        for (int i = 0; i < n; ++i)
            p.add(u"Ф%1"_s.arg(i), u"ID%1"_s.arg(i), CandidateList::kBlock);
        p.list.selectAll();
        p.replies("LockAcsEmployee", 3);
        p.list.blockPass(CandidateCommands::passContext(p.ws));
        const std::vector<int> expected =
            n == 3001 ? std::vector<int>{1500, 1500, 1} : std::vector<int>{1500};
        // One more than the batches, for the version probe.
        ASSERT_EQ(p.rec.posts->size(), expected.size() + 1) << n;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(p.idCount(i + 1), expected[i]) << n;
        EXPECT_TRUE(p.ws.log.contains(u"Всего заблокировано сотрудников: %1"_s.arg(n)));
        // A pass that succeeds asks once for the window to be closed, empties the list and closes
        // the connection.
        EXPECT_EQ(p.closed, 1);
        EXPECT_TRUE(p.list.rows().isEmpty());
        // Row of rows with the header row counted, back to 0 at the end.
        EXPECT_EQ(p.progress.value(p.progress.size() - 2), std::make_pair(n, n + 1));
        EXPECT_EQ(p.progress.back(), std::make_pair(0, n + 1));
        EXPECT_FALSE(p.list.connection.isOpen());
    }
}

TEST(CandidatePasses, MixedRowsBlockFirstAndRowsWithoutNamesUntouched) {
    Pass p;
    p.add(u"Разбл"_s, u"U1"_s, CandidateList::kUnblock);
    p.add(u"Блок"_s, u"B1"_s, CandidateList::kBlock);
    // Both names are empty, so the row gets no mark: selectAll passes over it, and its id is not
    // sent although its status asks for a block.
    p.list.AddCandidateRow({}, {}, {}, {}, u"77"_s, {}, u"NONAME"_s, CandidateList::kBlock);
    // This status and the next one only resemble the block status. Statuses are matched as whole
    // texts, so neither X1 nor X2 is sent.
    p.add(u"Регистр"_s, u"X1"_s, u"заблок."_s);
    p.add(u"Точка"_s, u"X2"_s, u"Заблок"_s);
    p.add(u"Пусто"_s, u"E1"_s, {});
    p.list.selectAll();
    EXPECT_FALSE(p.list.rows()[2].hasMark);
    EXPECT_FALSE(p.list.rows()[2].marked);
    p.list.setMarked(2, true);
    EXPECT_FALSE(p.list.rows()[2].marked) << "a row without a mark cannot be marked";
    p.replies("LockAcsEmployee", 2);
    p.list.blockPass(CandidateCommands::passContext(p.ws));
    // The probe, one block call and one unblock call. B1 goes first although U1 was added before
    // it: the order is by kind, not by row.
    ASSERT_EQ(p.rec.posts->size(), 3u);
    EXPECT_TRUE((*p.rec.posts)[1].body.contains("<r:guid>B1</r:guid></ids><isLocked>true"));
    EXPECT_TRUE((*p.rec.posts)[2].body.contains("<r:guid>U1</r:guid></ids><isLocked>false"));
    for (const auto& post : *p.rec.posts)
        for (const char* id : {"NONAME", "X1", "X2", "E1"})
            EXPECT_FALSE(post.body.contains(id)) << id;
    EXPECT_TRUE(p.ws.log.contains(u"Разблокирован Разбл И "_s)); // empty patronymic: trailing blank
    EXPECT_EQ(p.list.statusText(), u"Версия БД3.2.15"_s);
    EXPECT_EQ(p.ports.pump.waitedMs, 1000);
}

// The delete pass acts on every selected row whatever its status, and only on those.
TEST(CandidatePasses, DeletePassActsOnSelectedRowsOnly) {
    Pass p;
    p.add(u"Один"_s, u"D1"_s, {});
    p.add(u"Два"_s, u"D2"_s, CandidateList::kUnblock);
    p.add(u"Три"_s, u"D3"_s, CandidateList::kBlock);
    p.list.AddCandidateRow({}, {}, {}, {}, u"9"_s, {}, u"NONAME"_s, {});
    p.list.selectAll();
    // Takes D3 out of the selection, which leaves D1 and D2: the row without names was never
    // selected.
    p.list.setMarked(2, false);
    p.replies("RemoveAcsEmployee", 2);
    p.list.deletePass(CandidateCommands::passContext(p.ws));
    // Deleting sends one call per employee, while blocking gathers many ids into one call.
    ASSERT_EQ(p.calls("RemoveAcsEmployee"), 2u);
    EXPECT_TRUE((*p.rec.posts)[1].body.contains("D1"));
    EXPECT_TRUE((*p.rec.posts)[2].body.contains("D2"));
    const QStringList tail = p.ws.log.lines().mid(p.ws.log.count() - 5);
    EXPECT_EQ(tail,
              (QStringList{u"Удален Один И "_s, u"Удален Два И "_s, OperationLog::RunSeparator,
                           u"Всего удаленно сотрудников: 2"_s, OperationLog::RunSeparator}));
}

TEST(CandidatePasses, EmptyListConnectsSendsNothingAndLogsZeroTotals) {
    for (const bool block : {false, true}) {
        Pass p;
        block ? p.list.blockPass(CandidateCommands::passContext(p.ws))
              : p.list.deletePass(CandidateCommands::passContext(p.ws));
        // An empty list still opens the connection, so the version is asked for, and the pass ends
        // as a success that closes the window.
        EXPECT_EQ(p.rec.posts->size(), 1u) << "only the version probe";
        EXPECT_EQ(p.closed, 1);
        if (block) {
            EXPECT_TRUE(p.ws.log.contains(u"Всего заблокировано сотрудников: 0"_s));
            EXPECT_TRUE(p.ws.log.contains(u"Всего разблокировано сотрудников: 0"_s));
        } else {
            EXPECT_TRUE(p.ws.log.contains(u"Всего удаленно сотрудников: 0"_s));
        }
    }
}

TEST(CandidatePasses, FailuresKeepListAndWindow) {
    struct Case {
        const char* name;
        bool block;
        // The number of calls that succeed before the fault. With 1, the fault answers the second
        // call.
        int callsBeforeFault; // after the version probe; -1: the probe fails
    };
    for (const Case c : {Case{"delete, second call", false, 1},
                         Case{"block, second batch", true, 1}, Case{"probe", false, -1}}) {
        Pass p;
        // Drops the version reply queued by the constructor, so that the fault becomes the answer
        // to the probe.
        if (c.callsBeforeFault < 0)
            p.rec.replies->clear();
        // With 3001 rows, the second block batch holds rows 1500 to 2999, so a fault there leaves
        // a further batch unsent.
        for (int i = 0; i < 3001; ++i)
            p.add(u"Ф%1"_s.arg(i), u"ID%1"_s.arg(i), CandidateList::kBlock);
        p.list.selectAll();
        p.replies(c.block ? "LockAcsEmployee" : "RemoveAcsEmployee",
                  std::max(0, c.callsBeforeFault));
        // The fault arrives with HTTP status 500, and its text must still reach the caller as a
        // ServiceError.
        p.rec.reply(soapFault("Сотрудник не найден"), 500);
        try {
            c.block ? p.list.blockPass(CandidateCommands::passContext(p.ws))
                    : p.list.deletePass(CandidateCommands::passContext(p.ws));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ServiceError& e) {
            EXPECT_EQ(e.text(), u"Сотрудник не найден"_s) << c.name;
        }
        // After a failure the rows and their marks stay, including rows whose calls had succeeded,
        // and no totals are logged.
        EXPECT_EQ(p.list.rows().size(), 3001) << c.name;
        EXPECT_TRUE(p.list.rows().back().marked) << c.name;
        EXPECT_EQ(p.closed, 0) << c.name;
        EXPECT_FALSE(p.log().contains(u"Всего "_s)) << c.name;
        // The running flag must be cleared when the error leaves the pass, otherwise the next pass
        // would be ignored.
        EXPECT_FALSE(p.list.passRunning()) << c.name;
        if (c.block) { // the failed batch's rows were logged when they joined it
            EXPECT_TRUE(p.ws.log.contains(u"Заблокирован Ф2999 И "_s)) << c.name;
        } else if (c.callsBeforeFault > 0) {
            // A deletion is logged once its call has succeeded: row 0 has its line, and row 1,
            // whose call failed, has none.
            EXPECT_TRUE(p.ws.log.contains(u"Удален Ф0 И "_s)) << c.name;
            EXPECT_FALSE(p.ws.log.contains(u"Удален Ф1 И "_s)) << c.name;
        }
        if (c.callsBeforeFault >= 0) {
            EXPECT_TRUE(p.list.connection.isOpen()) << c.name << ": kept until the window closes";
            p.list.windowClosed();
            EXPECT_FALSE(p.list.connection.isOpen()) << c.name;
        }
    }
}

TEST(CandidatePasses, LongPassSendsAFreshHeaderWithEveryCall) {
    const struct {
        const char* name;
        bool block;
    } cases[] = {{"delete", false}, {"block", true}};
    for (const auto& c : cases) {
        Pass p;
        // Four rows of each kind. Blocking then needs two calls, one per kind, and deleting needs
        // eight; with the probe that makes 3 and 9 posts.
        for (int i = 0; i < 8; ++i)
            p.add(u"Ф%1"_s.arg(i), u"ID%1"_s.arg(i),
                  i % 2 ? CandidateList::kBlock : CandidateList::kUnblock);
        p.list.selectAll();
        p.replies(c.block ? "LockAcsEmployee" : "RemoveAcsEmployee", 8);
        p.ports.pump.onProcess = [&](int) { p.now = p.now.addSecs(60); }; // a minute per call
        const QDateTime start = p.now;
        if (c.block)
            p.list.blockPass(CandidateCommands::passContext(p.ws));
        else
            p.list.deletePass(CandidateCommands::passContext(p.ws));
        ASSERT_EQ(p.rec.posts->size(), c.block ? 3u : 9u) << c.name; // version probe first
        ASSERT_GE(p.now, start.addSecs(180)) << c.name;
        static const QRegularExpression created(
            u"<u:Created>([^<]+)</u:Created><u:Expires>([^<]+)<"_s);
        const auto last = created.match(QString::fromUtf8(p.rec.posts->back().body));
        ASSERT_TRUE(last.hasMatch()) << c.name;
        // Minutes after the start the last call's header still has five minutes to run.
        const QDateTime expires = QDateTime::fromString(last.captured(2), Qt::ISODateWithMs);
        // A header made once at the start would expire at start + 300 seconds. The clock has moved
        // on by at least 180, so the bound here is start + 420 or later, and such a header fails.
        EXPECT_GT(expires, p.now.addSecs(240)) << c.name;
        EXPECT_EQ(p.closed, 1) << c.name;
    }
}

// Events pumped during a pass may close the window or press a button again.
TEST(CandidatePasses, WindowClosedOrPassRestartedDuringAPass) {
    Pass p;
    p.add(u"А"_s, u"A1"_s, {});
    p.add(u"Б"_s, u"B1"_s, {});
    p.list.selectAll();
    p.replies("RemoveAcsEmployee", 2);
    bool openDuringPass = true;
    // Closes the window and starts a second pass from inside the running one. The connection has
    // to stay open until the running pass has made its remaining calls.
    p.ports.pump.onProcess = [&](int) {
        p.list.windowClosed();
        p.list.blockPass(CandidateCommands::passContext(p.ws)); // ignored while a pass runs
        openDuringPass = openDuringPass && p.list.connection.isOpen();
    };
    p.list.deletePass(CandidateCommands::passContext(p.ws));
    EXPECT_TRUE(openDuringPass);
    // Both deletions were sent although the window was closed in between, and the nested block
    // pass sent nothing.
    EXPECT_EQ(p.calls("RemoveAcsEmployee"), 2u);
    EXPECT_EQ(p.calls("LockAcsEmployee"), 0u);
    EXPECT_FALSE(p.list.connection.isOpen());
}

TEST(CandidateProcessing, ShowsAndRunsThePassTheOptionsChoose) {
    using CandidateProcessing::Caller;
    using CandidateProcessing::Outcome;
    // The options, the caller and the number of rows, followed by what is expected. shows holds
    // one value for each time the candidate window was shown, so an empty list means that it
    // stayed hidden.
    struct Case {
        const char* name;
        bool autoMode, notShow, lvk, blockEmp;
        Caller caller;
        int rows;
        QList<bool> shows;
        Outcome outcome;
        const char* op; // nullptr: no pass
        int waitedMs;
    };
    // NotShowBlockForm hides the window for an import, but the analysis case shows it even with
    // that option set, and waits 2000 ms instead of 1000. BlockEmp chooses between blocking and
    // deleting. LvkMode skips the processing even when there are candidates.
    const Case cases[] = {
        {"interactive",
         false,
         false,
         false,
         true,
         Caller::Import,
         2,
         {false},
         Outcome::LeftToOperator,
         nullptr,
         0},
        {"not shown, block",
         false,
         true,
         false,
         true,
         Caller::Import,
         2,
         {},
         Outcome::Processed,
         "LockAcsEmployee",
         1000},
        {"unattended, delete",
         true,
         false,
         false,
         false,
         Caller::Import,
         2,
         {false},
         Outcome::Processed,
         "RemoveAcsEmployee",
         1000},
        {"unattended analysis",
         true,
         true,
         false,
         true,
         Caller::Analysis,
         2,
         {false},
         Outcome::Processed,
         "LockAcsEmployee",
         2000},
        {"LvkMode", true, false, true, true, Caller::Import, 2, {}, Outcome::Skipped, nullptr, 0},
        {"no candidates",
         true,
         false,
         false,
         true,
         Caller::Import,
         0,
         {},
         Outcome::Skipped,
         nullptr,
         0},
    };
    for (const Case& c : cases) {
        Pass p;
        p.ws.state.AutoMode = c.autoMode;
        p.ws.state.LvkMode = c.lvk;
        p.ws.options.NotShowBlockForm = c.notShow;
        p.ws.options.BlockEmp = c.blockEmp;
        p.ports.dialogs.confirmWhenEmpty = true; // the operator's yes where one is asked
        // Row 0 is to be unblocked and row 1 blocked. Blocking then makes one call per kind and
        // deleting one per row, so two calls are right for either pass.
        for (int i = 0; i < c.rows; ++i)
            p.add(u"Ф%1"_s.arg(i), u"ID%1"_s.arg(i),
                  i == 0 ? CandidateList::kUnblock : CandidateList::kBlock);
        // Cases without a pass leave these replies unused.
        p.replies(c.op ? c.op : "None", 2);
        EXPECT_EQ(CandidateProcessing::processAutomatically(p.ws, c.caller), c.outcome) << c.name;
        EXPECT_EQ(p.ports.window.candidateShows, c.shows) << c.name;
        EXPECT_EQ(p.ports.pump.waitedMs, c.waitedMs) << c.name;
        if (c.op) {
            // Every candidate was selected, whatever its status.
            EXPECT_EQ(p.calls(c.op), 2u) << c.name;
            EXPECT_EQ(p.closed, 1) << c.name;
        } else {
            // Without a pass not even the version is asked for, and the candidates stay in the
            // list.
            EXPECT_EQ(p.rec.posts->size(), 0u) << c.name;
            EXPECT_EQ(p.list.rows().size(), c.rows) << c.name;
        }
    }
}

TEST(CandidateList, TotalSortAndShow) {
    CandidateList list;
    list.setTotal(12345);
    EXPECT_EQ(list.total(), u"12\u00A0345"_s); // ru_RU groups with a no-break space
    // Dates as dates (30.11 before 20.12), with and without a time; no date first.
    for (const QString& d : {u"20.12.2026"_s, u"30.11.2026"_s, QString(), u"02.05.2023"_s,
                             u"30.11.2026 09:15:00"_s, u"нет"_s})
        list.AddCandidateRow(d, u"Ф"_s, {}, {}, {}, {}, d, {});
    list.sortByDate();
    QStringList order;
    for (const TCandidateRow& r : list.rows())
        order.append(r.id);
    // The empty text and "нет" both count as no date and stay in the order they were added. A day
    // without a time comes before the same day with one.
    EXPECT_EQ(order, (QStringList{QString(), u"нет"_s, u"02.05.2023"_s, u"30.11.2026"_s,
                                  u"30.11.2026 09:15:00"_s, u"20.12.2026"_s}));
    // A new showing starts with an empty status text and a progress maximum of 0.
    list.windowShown();
    EXPECT_TRUE(list.statusText().isEmpty());
    EXPECT_EQ(list.progressMaximum(), 0);
}

} // namespace
