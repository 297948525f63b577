/*
 * Checks that dates and times written in the form of the current locale can be read back, whatever
 * locale a run has. InLocale switches the default QLocale for a scope, and the LocalFormats calls
 * inside that scope follow it. The tests cover the round trip, the exact long time text, and the
 * choice of century for two-digit years, which depends on Clock and therefore needs a fixed date.
 */
#include "shell/LocalFormats.h"

#include "shell/Clock.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The system locale of a scheduled run, restored to the tests' ru_RU afterwards.
struct InLocale {
    // The default locale belongs to the whole process, so the object must stay alive while the
    // formatting or parsing call runs.
    explicit InLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~InLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

// With the three times of the round trip test these give fifteen combinations.
const QString kLocales[] = {u"ru_RU"_s, u"en_US"_s, u"de_DE"_s, u"be_BY"_s, u"uk_UA"_s};

} // namespace

TEST(LocalFormats, DateTimeReadsBackInEveryLocale) {
    // The values sit at edges: a leap day, the last second of a day, and one second past midnight,
    // an hour that a 12-hour clock writes as 12 AM.
    const QDateTime times[] = {QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31)),
                               QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
                               QDateTime(QDate(2031, 1, 5), QTime(0, 0, 1))};
    for (const QString& name : kLocales) {
        InLocale loc(name);
        for (const QDateTime& t : times) {
            const QString text = LocalFormats::dateTime(t);
            EXPECT_FALSE(text.endsWith(u',')) << name.toStdString() << ": " << text.toStdString();
            const auto back = LocalFormats::parseDateTime(text);
            // Stops the test before the dereference below when the text could not be parsed.
            ASSERT_TRUE(back.has_value()) << name.toStdString() << ": " << text.toStdString();
            EXPECT_EQ(*back, t) << name.toStdString() << ": " << text.toStdString();
        }
    }
}

TEST(LocalFormats, LongTimeHasNoZoneNorItsSeparators) {
    const QTime t(10, 19, 31);
    struct Case {
        QString locale;
        QString text;
    } cases[] = {{u"ru_RU"_s, u"10:19:31"_s},
                 {u"be_BY"_s, u"10:19:31"_s},
                 {u"de_DE"_s, u"10:19:31"_s},
                 {u"en_US"_s, u"10:19:31 AM"_s}};
    for (const Case& c : cases) {
        InLocale loc(c.locale);
        EXPECT_EQ(LocalFormats::longTime(t), c.text) << c.locale.toStdString();
    }
}

TEST(LocalFormats, TwoDigitYearsAreTakenNearToday) {
    // The century depends on today's date, so today is fixed in 2026. Year 75 then reads as 2075,
    // 49 years ahead, while 77 would be 51 years ahead and reads as 1977.
    Clock::setSource([] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0)); });
    struct Case {
        QString locale;
        QString text;
        QDateTime expected;
    } cases[] = {
        {u"de_DE"_s, u"20.12.26 10:19:31"_s, QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31))},
        {u"en_US"_s, u"12/20/26 10:19:31 AM"_s, QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31))},
        {u"en_US"_s, u"1/2/99 1:00:00 PM"_s, QDateTime(QDate(1999, 1, 2), QTime(13, 0))},
        {u"be_BY"_s, u"5.01.75 08:00:00"_s, QDateTime(QDate(2075, 1, 5), QTime(8, 0))},
        {u"be_BY"_s, u"5.01.77 08:00:00"_s, QDateTime(QDate(1977, 1, 5), QTime(8, 0))},
        // Written by earlier versions: the zone's comma left behind.
        {u"be_BY"_s, u"20.12.26 10:19:31,"_s, QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31))},
        // Four digits read as before, also where the locale writes two.
        {u"de_DE"_s, u"20.12.2026 10:19:31"_s, QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31))},
        {u"en_US"_s, u"12/20/2026 10:19:31 AM"_s,
         QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31))},
        {u"ru_RU"_s, u"20.12.2026 10:19:31"_s, QDateTime(QDate(2026, 12, 20), QTime(10, 19, 31))},
    };
    for (const Case& c : cases) {
        InLocale loc(c.locale);
        const auto got = LocalFormats::parseDateTime(c.text);
        ASSERT_TRUE(got.has_value()) << c.locale.toStdString() << ": " << c.text.toStdString();
        EXPECT_EQ(*got, c.expected) << c.locale.toStdString() << ": " << c.text.toStdString();
    }
    // Drops the fixed date, which would otherwise stay in force for later tests in the same
    // process.
    Clock::setSource({});
}
