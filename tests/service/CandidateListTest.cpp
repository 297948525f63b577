// Candidate passes over a recording transport, with a simulated clock.
#include "ServiceTestSupport.h"
#include "service/CandidateList.h"
#include "service/ServiceError.h"
#include "shell/Clock.h"
#include "support/ScriptedPorts.h"
#include "ui/Workspace.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kNs = "http://kordonix.local/LNetworkServer";
// The answer to the version probe with which a pass opens. Its value turns up in the status text.
QByteArray version() {
    return soapResponse("<GetVariableResponse xmlns=\"" + kNs +
                        "\"><GetVariableResult><Value>3.2.15</Value></GetVariableResult></GetVariableResponse>");
}
QByteArray empty(const char* op) { return soapResponse("<" + QByteArray(op) + "Response xmlns=\"" + kNs + "\"/>"); }

// One candidate pass with everything it touches. The workspace keeps pointers to the ports, so
// they are declared before it and outlive it. The clock source holds the address of this object,
// which must therefore stay where it was created.
struct Pass {
    Recorder rec;
    ScriptedPorts ports;
    Workspace ws;
    CandidateList list{rec.factory()};
    int closed = 0;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    Pass() {
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        Clock::setSource([this] { return now; });
        // Every service call takes a simulated minute.
        rec.replies->push_back({200, version()});
    }
    ~Pass() { Clock::setSource({}); }
    void replies(const char* op, int n) {
        for (int i = 0; i < n; ++i)
            rec.reply(empty(op));
    }
    std::function<void()> closer() {
        return [this] { ++closed; };
    }
    int idCount(size_t post) const { return int((*rec.posts)[post].body.count("<r:guid>")); }
};

// 3001 rows need two full batches and one of a single id. Exactly 1500 must fit into one call,
// with no empty one after it.
TEST(CandidatePasses, BlockBatchesOfAtMost1500) {
    for (const int n : {3001, 1500}) {
        Pass p;
        for (int i = 0; i < n; ++i)
            p.list.AddCandidateRow({}, u"Ф%1"_s.arg(i), u"И"_s, u"О"_s, {}, {}, u"ID%1"_s.arg(i), CandidateList::kBlock);
        p.list.selectAll();
        // Three replies cover the longer case, and the shorter one leaves two unused.
        p.replies("LockAcsEmployee", 3);
        p.list.blockPass(p.ws, p.closer());
        const std::vector<int> expected = n == 3001 ? std::vector<int>{1500, 1500, 1} : std::vector<int>{1500};
        ASSERT_EQ(p.rec.posts->size(), expected.size() + 1) << n;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(p.idCount(i + 1), expected[i]) << n;
        EXPECT_TRUE(p.ws.log.contains(u"Всего заблокировано сотрудников: %1"_s.arg(n)));
        EXPECT_EQ(p.closed, 1);
        EXPECT_TRUE(p.list.rows.isEmpty());
    }
}

// The row to unblock is listed first, yet the blocking call must go out first. The row without a
// name is passed over by selectAll and its id must appear in no request.
TEST(CandidatePasses, MixedRowsBlockFirstAndRowsWithoutNamesUntouched) {
    Pass p;
    p.list.AddCandidateRow({}, u"Разбл"_s, u"А"_s, {}, {}, {}, u"U1"_s, CandidateList::kUnblock);
    p.list.AddCandidateRow({}, u"Блок"_s, u"Б"_s, u"В"_s, {}, {}, u"B1"_s, CandidateList::kBlock);
    p.list.AddCandidateRow({}, {}, {}, {}, u"77"_s, {}, u"NONAME"_s, CandidateList::kBlock);
    p.list.AddCandidateRow({}, u"Регистр"_s, u"Г"_s, {}, {}, {}, u"X1"_s, u"заблок."_s);
    p.list.AddCandidateRow({}, u"Пусто"_s, u"Д"_s, {}, {}, {}, u"E1"_s, {});
    p.list.selectAll();
    EXPECT_FALSE(p.list.rows[2].marked);
    p.replies("LockAcsEmployee", 2);
    p.list.blockPass(p.ws, p.closer());
    // The probe, one blocking call and one unblocking call: the last two rows, whose state is
    // neither of the two commands, cause no call of their own.
    ASSERT_EQ(p.rec.posts->size(), 3u);
    EXPECT_TRUE((*p.rec.posts)[1].body.contains("<r:guid>B1</r:guid></ids><isLocked>true"));
    EXPECT_TRUE((*p.rec.posts)[2].body.contains("<r:guid>U1</r:guid></ids><isLocked>false"));
    for (const auto& post : *p.rec.posts)
        EXPECT_FALSE(post.body.contains("NONAME"));
    EXPECT_TRUE(p.ws.log.contains(u"Разблокирован Разбл А "_s)); // empty patronymic: trailing blank
    EXPECT_EQ(p.list.statusText, u"Версия БД3.2.15"_s);
    EXPECT_EQ(p.ports.pump.waitedMs, 1000);
}

// The first removal succeeds and the second is refused. The error must leave deletePass, with all
// rows still listed, the window open and no total in the log, while the line for the employee
// already removed stays.
TEST(CandidatePasses, FaultMidPassKeepsListAndWindow) {
    Pass p;
    for (int i = 0; i < 3; ++i)
        p.list.AddCandidateRow({}, u"Ф%1"_s.arg(i), u"И"_s, {}, {}, {}, u"ID%1"_s.arg(i), {});
    p.list.selectAll();
    p.rec.reply(empty("RemoveAcsEmployee"));
    p.rec.reply(soapFault("Сотрудник не найден"), 500);
    try {
        p.list.deletePass(p.ws, p.closer());
        // Reached only if the pass returns normally, which would mean that the fault was
        // swallowed.
        ADD_FAILURE() << "no error";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.text(), u"Сотрудник не найден"_s);
    }
    EXPECT_EQ(p.list.rows.size(), 3);
    EXPECT_TRUE(p.list.rows[2].marked);
    EXPECT_EQ(p.closed, 0);
    EXPECT_TRUE(p.ws.log.contains(u"Удален Ф0 И "_s));
    EXPECT_FALSE(p.ws.log.lines().join(u'\n').contains(u"Всего удаленно"_s));
}

TEST(CandidatePasses, LongPassSendsAFreshHeaderWithEveryCall) {
    Pass p;
    for (int i = 0; i < 8; ++i)
        p.list.AddCandidateRow({}, u"Ф%1"_s.arg(i), u"И"_s, u"О"_s, {}, {}, u"ID%1"_s.arg(i), {});
    p.list.selectAll();
    p.replies("RemoveAcsEmployee", 8);
    // The clock moves only here, so the time that passes depends on the pass pumping as it works
    // through the rows.
    p.ports.pump.onProcess = [&](int) { p.now = p.now.addSecs(60); }; // a minute per row
    p.list.deletePass(p.ws, p.closer());
    ASSERT_EQ(p.rec.posts->size(), 9u);
    static const QRegularExpression created(u"<u:Created>([^<]+)</u:Created><u:Expires>([^<]+)<"_s);
    const auto last = created.match(QString::fromUtf8(p.rec.posts->back().body));
    ASSERT_TRUE(last.hasMatch());
    // Eight simulated minutes after the start the header still has five minutes to run.
    const QDateTime expires = QDateTime::fromString(last.captured(2), Qt::ISODateWithMs);
    // Starting at 9:00, the clock ends at 9:08 and the bound is 9:12. A header made once at the
    // start, with five minutes to run, would have ended at 9:05.
    EXPECT_GT(expires, p.now.addSecs(240));
    EXPECT_EQ(p.closed, 1);
}

TEST(CandidateList, TotalUsesThousandsGrouping) {
    CandidateList list;
    list.setTotal(12345);
    EXPECT_EQ(list.total, QLocale().toString(12345));
    // This holds only under a default locale that separates thousands, and it keeps the first
    // check from passing on plain digits.
    EXPECT_NE(list.total, u"12345"_s);
}

} // namespace
