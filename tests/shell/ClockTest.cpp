#include "shell/Clock.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ClockStamp : public ::testing::Test {
protected:
    void TearDown() override { Clock::setSource({}); }
};

// The kept text names the second it is read in; a pinned source is read every time, and
// the system clock's text comes back when the pin is lifted.
TEST_F(ClockStamp, NamesTheCurrentSecondOfTheSourceOrTheSystemClock) {
    const QString format = u"yyyy-MM-dd hh:mm:ss"_s;
    for (int i = 0; i < 3; ++i) {
        const QString before = QDateTime::currentDateTime().toString(format);
        const QString stamp = Clock::stampText();
        const QString after = QDateTime::currentDateTime().toString(format);
        EXPECT_TRUE(stamp == before || stamp == after) << stamp.toStdString();
    }

    QDateTime pinned(QDate(2025, 3, 30), QTime(1, 59, 59, 900));
    Clock::setSource([&pinned] { return pinned; });
    EXPECT_EQ(Clock::stampText(), u"2025-03-30 01:59:59"_s);
    pinned = QDateTime(QDate(2025, 3, 30), QTime(3, 0, 0, 100));
    EXPECT_EQ(Clock::stampText(), u"2025-03-30 03:00:00"_s);

    Clock::setSource({});
    const QString system = Clock::stampText();
    EXPECT_NE(system, u"2025-03-30 03:00:00"_s);
    EXPECT_EQ(system.size(), 19);
}

} // namespace
