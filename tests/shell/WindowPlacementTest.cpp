#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WindowPlacement, TextRoundTripAndRefusals) {
    const WindowPlacement normal{QRect(-1900, 40, 1200, 700), false};
    EXPECT_EQ(normal.toText(), u"-1900,40,1200,700"_s);
    const WindowPlacement maximized{QRect(10, 20, 800, 600), true};
    EXPECT_EQ(maximized.toText(), u"10,20,800,600,max"_s);
    for (const WindowPlacement& p : {normal, maximized}) {
        const auto back = WindowPlacement::parse(p.toText());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->rect, p.rect);
        EXPECT_EQ(back->maximized, p.maximized);
    }
    for (const QString& bad : {u""_s, u"10,20,800"_s, u"10,20,800,600,big"_s, u"a,20,800,600"_s,
                               u"10,20,0,600"_s, u"10,20,800,-5"_s, u"1,2,3,4,max,6"_s})
        EXPECT_FALSE(WindowPlacement::parse(bad)) << bad.toStdString();
}

TEST(WindowPlacement, FitsTheAvailableAreaOfTheScreen) {
    const QSize preferred(1280, 860);
    const QRect laptop(0, 0, 1366, 728);    // 1366×768 less the task bar
    const QRect fullHd150(0, 0, 1280, 680); // 1920×1080 at 150 %, less the task bar
    const QRect big(0, 0, 2560, 1400);
    const QRect leftScreen(-1920, 0, 1920, 1040); // a second screen left of the first
    const QMargins none;
    const QMargins frame(8, 31, 8, 8);
    struct Case {
        const char* what;
        std::optional<QRect> stored;
        QRect available;
        QMargins frame;
        QRect expected;
    } cases[] = {
        {"first start, small screen: 90 % of it, centred", std::nullopt, laptop, none,
         QRect(68, 36, 1229, 655)},
        {"first start at 150 %", std::nullopt, fullHd150, none, QRect(64, 34, 1152, 612)},
        {"first start, big screen: the preferred size, centred", std::nullopt, big, none,
         QRect(640, 270, 1280, 860)},
        {"stored and inside: kept", QRect(100, 50, 1000, 600), laptop, frame,
         QRect(100, 50, 1000, 600)},
        {"stored larger than the screen: cut to it within the frame", QRect(0, 0, 1900, 1000),
         laptop, frame, QRect(8, 31, 1350, 689)},
        {"stored off the right and bottom edges: moved back", QRect(900, 500, 800, 400), laptop,
         frame, QRect(558, 320, 800, 400)},
        {"stored above and left of the area: moved in", QRect(-300, -50, 800, 400), laptop, frame,
         QRect(8, 31, 800, 400)},
        {"stored on a screen left of the first", QRect(-1800, 100, 1200, 700), leftScreen, frame,
         QRect(-1800, 100, 1200, 700)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::fit(c.stored, preferred, c.available, c.frame), c.expected)
            << c.what;
}
