/*
 * Checks how numbers become spreadsheet text and how serial days become dates, against tables of
 * expected results. Each table-driven test passes one row's input to the functions and streams
 * that input into the failure message, and a mismatch does not stop the remaining rows. The tests
 * share no data, but the locale test changes process-wide state and has to put it back.
 */
#include "source/readers/SpreadsheetValues.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(SpreadsheetValues, GeneralValueAndGeneralDisplay) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        QString asValue;   // XLSX: the value's text
        QString asDisplay; // XLS: what a General cell shows
    } cases[] = {
        {0, u"0"_s, u"0"_s},
        {1, u"1"_s, u"1"_s},
        {-2.5, u"-2,5"_s, u"-2,5"_s},
        {100000, u"100000"_s, u"100000"_s},
        {0.1 + 0.2, u"0,3"_s, u"0,3"_s},
        {1.0 / 3, u"0,333333333333333"_s, u"0,333333333333333"_s},
        {123456789012345, u"123456789012345"_s, u"123456789012345"_s},
        {1234567890123456, u"1,23456789012346E15"_s, u"1,23456789012346E+15"_s},
        {12345678901234567.0, u"1,23456789012346E16"_s, u"1,23456789012346E+16"_s},
        {-1e20, u"-1E20"_s, u"-1E+20"_s},
        {1e100, u"1E100"_s, u"1E+100"_s},
        {0.00001, u"0,00001"_s, u"0,00001"_s},
        {0.000001234, u"1,234E-6"_s, u"0,000001234"_s},
        {1.5e-10, u"1,5E-10"_s, u"1,5E-10"_s},
        {1e-9, u"1E-9"_s, u"0,000000001"_s},
        {999999999999999.9, u"1E15"_s, u"1000000000000000"_s},
        {nan, QString(), u"#NUM!"_s},
        {-std::numeric_limits<double>::infinity(), QString(), u"#NUM!"_s},
    };
    for (const auto& c : cases) {
        // QString() compares equal to an empty string, so the NaN and infinity rows accept either
        // a null or an empty value here.
        EXPECT_EQ(SpreadsheetValues::generalValue(c.value, u","), c.asValue) << c.value;
        EXPECT_EQ(SpreadsheetValues::generalDisplay(c.value, u",", u"-"), c.asDisplay) << c.value;
    }
}

TEST(SpreadsheetValues, GeneralFormIgnoresTheCLibraryLocale) {
    // A C library locale with a decimal comma must not leak into the digits.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale returns null and leaves the locale as it was, so the skip has nothing to
    // restore.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"))
        GTEST_SKIP() << "no ru_RU locale installed";
    EXPECT_EQ(SpreadsheetValues::generalDisplay(1e20, u",", u"-"), u"1E+20"_s);
    EXPECT_EQ(SpreadsheetValues::generalDisplay(1.25e-12, u".", u"-"), u"1.25E-12"_s);
    EXPECT_EQ(SpreadsheetValues::generalValue(1.25e20, u"."), u"1.25E20"_s);
    // A failed EXPECT does not return from the test, so this line still runs and later tests do
    // not inherit the decimal comma.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(SpreadsheetValues, StoredDecimalsAlreadyInGeneralForm) {
    const struct {
        const char* stored;
        QString text; // null: the long way
    } cases[] = {
        {"0", u"0"_s},
        {"-0", QString()},
        {"12.5", u"12,5"_s},
        {"-0.001", u"-0,001"_s},
        {"0.00001", u"0,00001"_s},
        {"0.000001", QString()},
        {"1.50", QString()},
        {"007", QString()},
        {"1e5", QString()},
        {"1234567890123456", QString()},
        {"123456789012345", u"123456789012345"_s},
        {"", QString()},
    };
    for (const auto& c : cases) {
        const QString text = SpreadsheetValues::generalValueOfDecimal(c.stored, u",");
        EXPECT_EQ(text, c.text) << c.stored;
        // The comparison above cannot tell null from empty, yet null is the signal to take the
        // long way, so it is checked separately.
        EXPECT_EQ(text.isNull(), c.text.isNull()) << c.stored;
    }
}

// The same 5 March 2024 is day 45356 in the 1900 system and day 43894 in the 1904 one, 1462 less.
TEST(SpreadsheetValues, SerialDaysInBothDateSystems) {
    const struct {
        qint64 days;
        bool date1904;
        int year, month, day, weekday;
        QDate date;
    } cases[] = {
        {0, false, 1900, 1, 0, 6, QDate(1899, 12, 31)},
        {1, false, 1900, 1, 1, 1, QDate(1900, 1, 1)},
        {59, false, 1900, 2, 28, 3, QDate(1900, 2, 28)},
        {60, false, 1900, 2, 29, 3, QDate(1900, 2, 28)}, // the leap day 1900 never had
        {61, false, 1900, 3, 1, 4, QDate(1900, 3, 1)},
        {45356, false, 2024, 3, 5, 2, QDate(2024, 3, 5)},
        {0, true, 1904, 1, 1, 5, QDate(1904, 1, 1)},
        {43894, true, 2024, 3, 5, 2, QDate(2024, 3, 5)},
    };
    for (const auto& c : cases) {
        const SpreadsheetValues::CalendarDay d = SpreadsheetValues::serialDay(c.days, c.date1904);
        EXPECT_EQ(d.year, c.year) << c.days << " " << c.date1904;
        EXPECT_EQ(d.month, c.month) << c.days << " " << c.date1904;
        EXPECT_EQ(d.day, c.day) << c.days << " " << c.date1904;
        EXPECT_EQ(d.weekday, c.weekday) << c.days << " " << c.date1904;
        // A QDate cannot hold 0 January or 29 February 1900, which the calendar fields above do,
        // so day 60 shares the date of day 59.
        EXPECT_EQ(SpreadsheetValues::serialDate(c.days, c.date1904), c.date) << c.days;
    }
}

} // namespace
