/*
 * Checks that member counts for a long list of groups are gathered in several statements and come
 * back complete, on both drivers.
 */
#include "KordonixDB/GroupOverview.h"

#include "GroupFixture.h"

#include <QSqlDatabase>

using namespace Qt::Literals::StringLiterals;

namespace {

class GroupOverviewTest : public ::testing::TestWithParam<SandboxDriver> {};

KX_ANALYSIS_DRIVERS(GroupOverviewTest);

// More ids than one statement takes: the counts of every chunk arrive, each group once.
TEST_P(GroupOverviewTest, CountsOfManyGroupsComeInChunks) {
    SandboxDatabase sandbox(GetParam(), false);
    KordonixDB::Connection& db = sandbox.connection();
    GroupFixture fx(db);
    QStringList ids;
    db.database().transaction();
    // Two full chunks and a rest of seven ids, hence the three statements expected below.
    for (int i = 0; i < KordonixDB::kGroupIdsPerQuery * 2 + 7; ++i) {
        ids.append(fx.group(u"Группа %1"_s.arg(i)));
        fx.employee(ids.last(), {.locked = i % 2 == 1});
    }
    // This group has a member but is not in the list, so it must not add an entry to the result.
    fx.employee(fx.group(u"Не спрошена"_s));
    db.database().commit();

    const qint64 before = db.statementCount();
    const auto counts = KordonixDB::CountMembersOfGroups(db, false, ids);
    EXPECT_EQ(db.statementCount() - before, 3);
    EXPECT_EQ(counts.size(), ids.size());
    int unlocked = 0;
    for (const QString& id : ids) {
        EXPECT_EQ(counts.value(id).all, 1);
        unlocked += counts.value(id).liveUnlocked;
    }
    // Employees with an even index are unlocked. With k ids per query the indexes run from 0 to 2k
    // + 6, which holds k + 4 even ones.
    EXPECT_EQ(unlocked, KordonixDB::kGroupIdsPerQuery + 4);
    EXPECT_TRUE(KordonixDB::CountMembersOfGroups(db, true, {}).isEmpty());
}

} // namespace
