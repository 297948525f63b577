// The generated values of base-station mode through a scripted random source: both ends
// of each range, and the draw again of a value the database already has.
#include "import/BaseStation.h"
#include "import/EmployeeLookups.h"
#include "support/SandboxDatabase.h"

#include <QList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Draws : ::testing::Test {
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    QList<int> script; // the source's answers, in order
    QList<int> counts; // what the source was asked for

    void SetUp() override {
        BaseStation::setRandomSource([this](int count) {
            counts.append(count);
            if (script.isEmpty()) // a draw more than the case expects
                throw std::runtime_error("the scripted answers ran out");
            return script.takeFirst();
        });
    }
    void TearDown() override { BaseStation::setRandomSource({}); }
    // What a base-station run reads when it starts.
    EmployeeLookups lookups() {
        EmployeeLookups l;
        l.loadBaseStation(sandbox.connection());
        return l;
    }
};

TEST_F(Draws, EachRangeHoldsBothEnds) {
    const struct {
        const char* what;
        int (*draw)(const EmployeeLookups&);
        int answer;
        int value;
        int count;
    } cases[] = {
        {"lowest PIN code", BaseStation::drawPin, 0, 99999, 900000},
        {"highest PIN code", BaseStation::drawPin, 899999, 999998, 900000},
        {"lowest key number", BaseStation::drawKeyNumber, 0, 9999, 90000},
        {"highest key number", BaseStation::drawKeyNumber, 89999, 99998, 90000},
    };
    for (const auto& c : cases) {
        script = {c.answer};
        counts.clear();
        EXPECT_EQ(c.draw(lookups()), c.value) << c.what;
        EXPECT_EQ(counts, QList<int>{c.count}) << c.what;
    }
}

TEST_F(Draws, ATakenValueIsDrawnAgain) {
    // A removed employee's PIN code is taken too; a key counts once assigned.
    sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, PinCode, IsRemoved) VALUES "
                 "('90000000-0000-0000-0000-000000000001', 'Ушедший', '99999', 1), "
                 "('90000000-0000-0000-0000-000000000002', 'Работающий', '100000', 0)"_s);
    sandbox.exec(u"INSERT INTO AcsKey2EmployeeAssignment (_id, EmployeeId, AcsKeyId, "
                 "IndexNumberOfAssignedKey) VALUES ('35000000-0000-0000-0000-000000000001', "
                 "'90000000-0000-0000-0000-000000000002', '10000', 1)"_s);
    const struct {
        const char* what;
        int (*draw)(const EmployeeLookups&);
        QList<int> answers;
        int value;
    } cases[] = {
        {"PIN code", BaseStation::drawPin, {0, 1, 0, 7}, 100006},
        {"key number", BaseStation::drawKeyNumber, {1, 1, 0}, 9999},
    };
    for (const auto& c : cases) {
        script = c.answers;
        counts.clear();
        EXPECT_EQ(c.draw(lookups()), c.value) << c.what;
        EXPECT_EQ(counts.size(), c.answers.size()) << c.what;
    }
}

} // namespace
