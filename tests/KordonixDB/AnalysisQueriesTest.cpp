// The analyses' reads through both drivers: the scope by root group (one id parameter
// used twice), the newest passage per employee, the dismissal field's values.
#include "KordonixDB/AnalysisQueries.h"

#include "DbTest.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

// Supplies four employees: Алов and Бурин in different groups, Вязов without a group, and Гусев,
// who is marked removed and is expected in no result.
class AnalysisQueries : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sandbox->exec(
            u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, EmployeeGroupID, "
            "TableNumber, IsRemoved) VALUES "
            "('90000000-0000-0000-0000-000000000001', 'Алов', 'А', 'Б', "
            "'10000000-0000-0000-0000-000000000011', '1', 0), "
            "('90000000-0000-0000-0000-000000000002', 'Бурин', 'В', NULL, "
            "'10000000-0000-0000-0000-000000000111', '2', 0), "
            "('90000000-0000-0000-0000-000000000003', 'Вязов', 'Г', NULL, NULL, NULL, 0), "
            "('90000000-0000-0000-0000-000000000004', 'Гусев', 'Д', NULL, "
            "'10000000-0000-0000-0000-000000000001', '4', 1)"_s);
        // Алов's newest passage is inserted second of three, so taking the first or last row would
        // fail. Гусев has the latest passage of all but is removed; Бурин has none.
        sandbox->exec(u"INSERT INTO log (DateTime, EmployeeID) VALUES "
                      "('2024-03-01 08:00:00', '90000000-0000-0000-0000-000000000001'), "
                      "('2024-03-14 18:30:00', '90000000-0000-0000-0000-000000000001'), "
                      "('2024-03-14 09:00:00', '90000000-0000-0000-0000-000000000001'), "
                      "('2024-01-05 07:00:00', '90000000-0000-0000-0000-000000000003'), "
                      "('2024-03-20 07:00:00', '90000000-0000-0000-0000-000000000004')"_s);
    }
    // Joins surname and value, so an employee without a value reads "Бурин|". Comparing the lists
    // checks the order as well.
    static QStringList names(const QList<TAnalysisEmployee>& list) {
        QStringList out;
        for (const TAnalysisEmployee& e : list)
            out << e.lastName + u'|' + e.value;
        return out;
    }
};

// No root means no restriction, so even Вязов, who has no group, is listed. A root that is given
// but empty is a different case: like the non-identifier "1", it matches nobody.
TEST_P(AnalysisQueries, ScopeByRootGroup) {
    const struct {
        std::optional<QString> root;
        QStringList names;
    } cases[] = {
        {std::nullopt, {u"Алов|"_s, u"Бурин|"_s, u"Вязов|"_s}},
        {kRootOffice, {u"Алов|"_s}}, // the grandchild group is out of scope
        {kAccounts, {u"Алов|"_s, u"Бурин|"_s}},
        {u"1"_s, {}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(LoadEmployeesInScope(db(), c.root)), c.names)
            << c.root.value_or(u"none"_s).toStdString();
    const QList<TAnalysisEmployee> all = LoadEmployeesInScope(db(), std::nullopt);
    // Stops the test here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(all.size(), 3);
    // The identifier was inserted without braces and is expected back with them.
    EXPECT_EQ(all[0].id, u"{90000000-0000-0000-0000-000000000001}"_s);
    EXPECT_EQ(all[0].groupName, u"Бухгалтерия"_s);
    EXPECT_EQ(all[0].secondName, u"Б"_s);
    EXPECT_EQ(all[0].tabNumber, u"1"_s);
    // A missing group leaves the name empty but does not drop the employee.
    EXPECT_EQ(all[2].groupName, QString());
}

// Without a root, Бурин stays in the list with an empty value although he never passed. With
// kAccounts the same passages are read, but Вязов falls out for want of a group.
TEST_P(AnalysisQueries, NewestPassagePerEmployee) {
    EXPECT_EQ(
        names(LoadEmployeesWithLastPassage(db(), std::nullopt)),
        (QStringList{u"Алов|2024-03-14 18:30:00"_s, u"Бурин|"_s, u"Вязов|2024-01-05 07:00:00"_s}));
    EXPECT_EQ(names(LoadEmployeesWithLastPassage(db(), kAccounts)),
              (QStringList{u"Алов|2024-03-14 18:30:00"_s, u"Бурин|"_s}));
}

// A passage without a time still says the employee passed; beside timed ones the newest
// timed passage is the one read.
TEST_P(AnalysisQueries, PassagesWithoutATime) {
    // Runs the query afresh on each call, so the second comparison sees the rows inserted in
    // between. The suffix shows `passed` separately from the time.
    const auto passed = [this] {
        QStringList out;
        for (const TAnalysisEmployee& e : LoadEmployeesWithLastPassage(db(), std::nullopt))
            out << e.lastName + u'|' + e.value + (e.passed ? u"|passed"_s : u""_s);
        return out;
    };
    EXPECT_EQ(passed(), (QStringList{u"Алов|2024-03-14 18:30:00|passed"_s, u"Бурин|"_s,
                                     u"Вязов|2024-01-05 07:00:00|passed"_s}));
    // The same untimed passage is given to two employees. Алов keeps his time of 18:30, while
    // Бурин, who had no passage before, turns from "Бурин|" into "Бурин||passed": no time, yet
    // passed.
    sandbox->exec(u"INSERT INTO log (DateTime, EmployeeID) VALUES "
                  "(NULL, '90000000-0000-0000-0000-000000000001'), "
                  "(NULL, '90000000-0000-0000-0000-000000000002')"_s);
    EXPECT_EQ(passed(), (QStringList{u"Алов|2024-03-14 18:30:00|passed"_s, u"Бурин||passed"_s,
                                     u"Вязов|2024-01-05 07:00:00|passed"_s}));
}

// Two of the three values belong to the requested field and one to another field. Бурин's is left
// out because of its field, Вязов's although its field matches, which leaves only Алов's.
TEST_P(AnalysisQueries, DismissalValuesOfOneField) {
    sandbox->exec(
        u"INSERT INTO AdditionalFieldStringValues VALUES "
        "('70000000-0000-0000-0000-000000000001', '30000000-0000-0000-0000-000000000001', "
        "'90000000-0000-0000-0000-000000000001', '31.05.2024'), "
        "('70000000-0000-0000-0000-000000000002', '30000000-0000-0000-0000-000000000002', "
        "'90000000-0000-0000-0000-000000000002', '01.01.2020'), "
        "('70000000-0000-0000-0000-000000000003', '30000000-0000-0000-0000-000000000001', "
        "'90000000-0000-0000-0000-000000000003', '01.01.2020')"_s);
    EXPECT_EQ(names(LoadDismissalValues(db(), u"{30000000-0000-0000-0000-000000000001}"_s)),
              QStringList{u"Алов|31.05.2024"_s}); // Вязов has no group
    // An empty field identifier and a text that is not an identifier both give an empty list, not
    // an error.
    EXPECT_TRUE(LoadDismissalValues(db(), QString()).isEmpty());
    EXPECT_TRUE(LoadDismissalValues(db(), u"Дата"_s).isEmpty());
}

// After close() each of the three reads is expected to return an empty list without throwing,
// whether or not a root is given.
TEST_P(AnalysisQueries, NothingWithoutAConnection) {
    db().close();
    EXPECT_TRUE(LoadEmployeesInScope(db(), std::nullopt).isEmpty());
    EXPECT_TRUE(LoadEmployeesWithLastPassage(db(), kAccounts).isEmpty());
    EXPECT_TRUE(LoadDismissalValues(db(), u"{30000000-0000-0000-0000-000000000001}"_s).isEmpty());
}

// TEST_P only defines the cases; GoogleTest runs them for the parameters the suite is instantiated
// with.
KX_BOTH_DRIVERS(AnalysisQueries);

} // namespace
