#include "KordonixDB/RunLookups.h"

#include "DbTest.h"
#include "KordonixDB/AdditionalFields.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

class RunLookupsTest : public DbTest {};
KX_BOTH_DRIVERS(RunLookupsTest);

const QString kEmployee = u"{70000000-0000-0000-0000-000000000001}"_s;
const QString kSchedule = u"{50000000-0000-0000-0000-000000000001}"_s;
const QString kLevel = u"{60000000-0000-0000-0000-000000000001}"_s;
const QString kTextField = u"{30000000-0000-0000-0000-000000000002}"_s;

// A write whose table is gone gives its nothing value instead of throwing, and the failure
// is noted under the routine name that the import's log has always shown for it.
TEST_P(RunLookupsTest, WritesNoteTheirFailureUnderTheNameTheLogShows) {
    TUserData u;
    u.TabNumber = u"4711"_s;
    u.LASTNAME = u"Новикова"_s;
    const struct {
        const char* table;
        const char* routine;
        std::function<bool()> failedQuietly;
    } cases[] = {
        {"EMPLOYEE", "InsertEmployee",
         [&] { return !InsertEmployeeIfNumberAbsent(db(), u, false, true, true); }},
        {"EmployeeWorkSchedule", "InsertEmployeeWorkSchedule",
         [&] { return !InsertWorkScheduleLink(db(), kEmployee, kSchedule, true); }},
        {"EmployeeAcsAccessLevel", "InsertEmployeeAccessLevel",
         [&] { return !InsertAccessLevelLink(db(), kEmployee, kLevel, false); }},
        {"AcsKeys", "AssignKeyDirect",
         [&] {
             return !InsertKeyAndAssignment(db(), kEmployee, {u"900"_s, {}, u"1"_s, {}, {}, {}});
         }},
        {"AdditionalFieldStringValues", "SaveAdditionalFieldValue",
         [&] { return !WriteAdditionalFieldValue(db(), 0, kTextField, kEmployee, u"x"_s, false); }},
    };
    for (const auto& c : cases) {
        sandbox->exec(u"DROP TABLE "_s + QString::fromLatin1(c.table));
        const qint64 before = db().failureCount();
        bool quiet = false;
        EXPECT_NO_THROW(quiet = c.failedQuietly()) << c.table;
        EXPECT_TRUE(quiet) << c.table;
        EXPECT_EQ(db().failureCount(), before + 1) << c.table;
        ASSERT_TRUE(db().lastFailure().has_value());
        EXPECT_EQ(db().lastFailure()->routine, QString::fromLatin1(c.routine)) << c.table;
    }
}

// A link that is there already gives false, not the nothing value: the import then knows
// the link is in place.
TEST_P(RunLookupsTest, AnExistingLinkIsNotAFailure) {
    EXPECT_EQ(InsertWorkScheduleLink(db(), kEmployee, kSchedule, true), std::optional(true));
    EXPECT_EQ(InsertWorkScheduleLink(db(), kEmployee, kSchedule, true), std::optional(false));
    EXPECT_EQ(db().failureCount(), 0);
}

} // namespace
