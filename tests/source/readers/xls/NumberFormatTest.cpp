// Number-format cases beyond the LibreOffice fixture: the 1900 leap day, the 1904 system,
// rounding, and codes that spreadsheet writers emit but the fixture writer cannot.
#include "source/readers/xls/NumberFormat.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using xls::FormatLocale;
using xls::NumberFormat;

namespace {

// The code and the expected text are UTF-8. Rows that leave out date1904 use the 1900 system.
struct Case {
    double value;
    const char* code;
    const char* shown;
    bool date1904 = false;
};

class Formats : public ::testing::TestWithParam<Case> {};

TEST_P(Formats, ShownAsTheSpreadsheetShows) {
    const Case& c = GetParam();
    // Russian conventions explain the expected texts: a decimal comma, a no-break space between
    // groups of digits, and dots where a date code has an unescaped slash.
    const FormatLocale ru(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(NumberFormat(QString::fromUtf8(c.code)).format(c.value, c.date1904, ru).toStdString(),
              std::string(c.shown))
        << c.code << " " << c.value;
}

// Serial 60 is the 29 February 1900 that spreadsheets count although it did not exist. The 1904
// system starts 1462 days later, so 43831 there is 45293 here, 2 January 2024. Seconds are cut,
// not rounded up: .999999 of a day is 86399.91 s and shows 23:59:59, yet 0.5208333333, a hair
// below 12:30, still shows 12:30. Numbers keep 15 significant digits, hence the zeros ending
// 12345678901234600.
INSTANTIATE_TEST_SUITE_P(
    Table, Formats,
    ::testing::Values(
        Case{60, "dd.mm.yyyy", "29.02.1900"}, Case{0, "dd.mm.yyyy", "00.01.1900"},
        Case{59, "dd.mm.yyyy", "28.02.1900"}, Case{0, "dd.mm.yyyy", "01.01.1904", true},
        Case{43831, "dd.mm.yyyy", "02.01.2024", true},
        Case{45000.999999, "dd.mm.yyyy hh:mm:ss", "15.03.2023 23:59:59"},
        Case{45000.5208333333, "hh:mm", "12:30"}, Case{-1, "dd.mm.yyyy", "-1"},
        Case{0.75, "h AM/PM", "6 PM"}, Case{0.25, "h:mm a/p", "6:00 a"}, Case{2.5, "[h]", "60"},
        Case{1.0000116, "[ss]", "86401"}, Case{1.005, "0.00", "1,01"},
        Case{1234.5, "#,##0.00;(#,##0.00)", "1\u00a0234,50"},
        Case{-1234.5, "#,##0.00;(#,##0.00)", "(1\u00a0234,50)"},
        Case{-1234.5, "#,##0.00", "-1\u00a0234,50"},
        Case{123456789, "#,##0", "123\u00a0456\u00a0789"}, Case{1e15, "0", "1000000000000000"},
        Case{12345678901234567.0, "0", "12345678901234600"}, Case{0, "0.0;-0.0;\"—\"", "—"},
        Case{5, "0;-0;;@", "5"}, Case{0, "0;-0;;@", ""},
        Case{99, "[>100]0;[<=-100]-0;\"mid\"", "mid"}, Case{0.5, "0.0\\%", "0,5%"},
        Case{12, "\"Код: \"000", "Код: 012"}, Case{3, "0_)", "3 "},
        Case{12345, "0.0E+00", "1,2E+04"}, Case{1.23456789e-7, "General", "0,000000123456789"},
        Case{1.5e-10, "General", "1,5E-10"}, Case{1e15, "General", "1E+15"},
        Case{123456789012, "General", "123456789012"}, Case{45000, "[$-419]mmmm", "Март"},
        Case{45000, "[$-409]dd/mm/yyyy", "15.03.2023"}, Case{45000, "dd\\/mm\\/yyyy", "15/03/2023"},
        Case{45000, "yyyy\"г.\"", "2023г."}),
    [](const auto& info) {
        const Case& c = info.param;
        QString value = QString::number(c.value);
        // gtest allows only letters, digits and underscores in a test name and wants names unique.
        // The minus spelled out keeps -1234.5 apart from 1234.5 under the same code.
        value.replace(u'-', u"minus"_s);
        return caseName(QString::fromUtf8(c.code) + u" of "_s + value + u" shows "_s +
                        (*c.shown ? QString::fromUtf8(c.shown) : u"nothing"_s) +
                        (c.date1904 ? u" 1904"_s : QString()));
    });

// Text goes to the fourth section, or to a lone section containing @, with the text put in place
// of @. A code without a text section returns it unchanged.
TEST(NumberFormat, TextSection) {
    EXPECT_EQ(NumberFormat(u"0;-0;0;\"[\"@\"]\""_s).formatText(u"x"_s), u"[x]"_s);
    EXPECT_EQ(NumberFormat(u"@\" шт.\""_s).formatText(u"5"_s), u"5 шт."_s);
    EXPECT_EQ(NumberFormat(u"0.00"_s).formatText(u"abc"_s), u"abc"_s);
}

// The code for a built-in number depends on the locale, so the same locale is passed to
// builtinFormatCode and to format. The quarter day in 45000.25 gives 6:00.
TEST(NumberFormat, BuiltInDateFormatsFollowTheLocale) {
    const FormatLocale ru(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(NumberFormat(xls::builtinFormatCode(14, ru)).format(45000, false, ru),
              u"15.03.2023"_s);
    EXPECT_EQ(NumberFormat(xls::builtinFormatCode(22, ru)).format(45000.25, false, ru),
              u"15.03.2023 6:00"_s);
    const FormatLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(NumberFormat(xls::builtinFormatCode(14, us)).format(45000, false, us),
              u"3/15/2023"_s);
}

} // namespace
