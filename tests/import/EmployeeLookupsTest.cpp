// A base-station row finds its employee by phone as the database's `=` would find the
// phone row: a stored number or code with trailing blanks matches on SQL Server only.
#include "import/EmployeeLookups.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace {

TEST(EmployeeLookups, EmployeeByPhoneUnderEachRule) {
    const QString live = u"{90000000-0000-0000-0000-000000000001}"_s;
    const QString removed = u"{90000000-0000-0000-0000-000000000002}"_s;
    const struct {
        const char* what;
        DB::TextMatch::Kind kind;
        QString padded, plain; // found for a stored "1234567 " and for "7654321" in "916 "
    } cases[] = {
        {"sandbox", DB::TextMatch::Kind::Exact, QString(), QString()},
        {"SQL Server", DB::TextMatch::Kind::PaddedCaseSensitive, live, live},
    };
    for (const auto& c : cases) {
        EmployeeLookups l;
        l.match = DB::TextMatch(c.kind);
        l.liveEmployees = {live};
        // A removed employee's row comes first and is passed over.
        l.notePhone({u"P0"_s, removed, u"+7"_s, u"916"_s, u"1234567"_s});
        l.notePhone({u"P1"_s, live, u"+7"_s, u"916"_s, u"1234567 "_s});
        l.notePhone({u"P2"_s, live, u"+7"_s, u"916 "_s, u"7654321"_s});
        EXPECT_EQ(l.employeeByPhone(u"+7"_s, u"916"_s, u"1234567"_s), c.padded) << c.what;
        EXPECT_EQ(l.employeeByPhone(u"+7"_s, u"916"_s, u"7654321"_s), c.plain) << c.what;
        EXPECT_EQ(l.employeeByPhone(QString(), QString(), u"7654321"_s), live) << c.what;
        EXPECT_EQ(l.employeeByPhone(u"+7"_s, u"495"_s, u"7654321"_s), QString()) << c.what;
        EXPECT_EQ(l.employeeByPhone(u"+7"_s, u"916"_s, QString()), QString()) << c.what;
    }
}

} // namespace
