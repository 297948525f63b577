#include "KordonixDB/Conversions.h"

#include "KordonixDB/Dialect.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/Utilities.h"
#include "shell/Clock.h"
#include "support/CaseName.h"

#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

// Conversions that depend on the current year read it from a pinned clock.
class PinnedClock : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource([] { return QDateTime(QDate(2025, 3, 10), QTime(12, 0)); });
    }
    // The source is static state shared by the whole process, so it is cleared after each test to
    // keep the pinned time from reaching later ones.
    void TearDown() override { Clock::setSource({}); }
};

// Plain pointers to UTF-16 literals keep the table light; the QString objects are built only when
// a test runs.
struct KeyCase {
    // Compared as text, not as a number: "01" is not format 1 and, like the unknown "99", returns
    // just the cleaned code. Cleaning removes blanks and cuts at a line break, so "12 34", a line
    // break and "56" leave 1234.
    const char16_t* format;
    const char16_t* code;
    // Matters for format 9, where it supplies the part that other formats read from the code
    // itself. Site " 1 " with 45678 gives 1 * 65536 + 45678 = 111214; without a site the result is
    // empty.
    const char16_t* site;
    const char16_t* expected;
};

class ConvertKeyCodeTest : public ::testing::TestWithParam<KeyCase> {};

// The failure text names format and code, since many cases share one of the two.
TEST_P(ConvertKeyCodeTest, GivesKeyNumber) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(ConvertKeyCode(QString::fromUtf16(c.code), QString::fromUtf16(c.format),
                             QString::fromUtf16(c.site)),
              QString::fromUtf16(c.expected))
        << "format " << QString::fromUtf16(c.format).toStdString() << " code "
        << QString::fromUtf16(c.code).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertKeyCodeTest,
    ::testing::Values(
        // worked examples
        KeyCase{u"1", u"00ABCDEF12", u"", u"2882400018"},
        KeyCase{u"2", u"01000000ABCD1F", u"", u"43981"},
        KeyCase{u"3", u"000800040012", u"", u"1056816"},
        KeyCase{u"4", u"1234567", u"", u"68771042951"},
        KeyCase{u"4", u"8421631", u"", u"68761452799"},
        KeyCase{u"5", u"123/45678", u"", u"8106606"}, KeyCase{u"6", u"1A2B3C", u"", u"857502"},
        KeyCase{u"7", u"1A2B3C", u"", u"498315"}, KeyCase{u"8", u"EF12AB", u"", u"11211503"},
        KeyCase{u"9", u"45678", u"123", u"8106606"}, KeyCase{u"10", u"123,45678", u"", u"8106606"},
        KeyCase{u"11", u"[123.45678]", u"", u"8106606"},
        KeyCase{u"12", u"ABCDEF00", u"", u"11259375"},
        KeyCase{u"13", u"123.45678", u"", u"8106606"},
        KeyCase{u"14", u"12345678AB", u"", u"149130"},
        // cleaning and format "0"
        KeyCase{u"0", u"12 34\r\n56", u"", u"1234"}, KeyCase{u"0", u"Не назначен", u"", u""},
        KeyCase{u"1", u"Не назначен", u"", u""}, KeyCase{u"99", u" AB C ", u"", u"ABC"},
        KeyCase{u"01", u"AB", u"", u"AB"},
        // FC/number parts: a blank before a part is allowed, after it not
        KeyCase{u"5", u"12/ 345", u"", u"786777"}, KeyCase{u"5", u"12 /345", u"", u"12/345"},
        KeyCase{u"5", u"abc", u"", u"abc"}, KeyCase{u"5", u"12/x", u"", u"12/x"},
        KeyCase{u"11", u"[12.34]junk", u"", u"786466"}, KeyCase{u"11", u"[1234]", u"", u"[1234]"},
        // hexadecimal formats
        KeyCase{u"1", u"ZZ", u"", u"0"}, KeyCase{u"1", u"FFFFFFFFFFFFFF", u"", u"281474976710655"},
        KeyCase{u"2", u"ABC", u"", u"12"}, KeyCase{u"2", u"01", u"", u"0"},
        KeyCase{u"12", u"A", u"", u"10"},
        // format 3 boundaries: short codes and halves outside 00..15
        KeyCase{u"3", u"00080004001", u"", u""}, KeyCase{u"3", u"000800040016", u"", u""},
        KeyCase{u"3", u"FF000800040012", u"", u"1056816"},
        // format 4: zero and text that is not a number keep the cleaned code
        KeyCase{u"4", u"0", u"", u"0"}, KeyCase{u"4", u"16777216", u"", u"16777216"},
        KeyCase{u"4", u"abc", u"", u"abc"}, KeyCase{u"4", u"16777217", u"", u"68753031169"},
        // format 6: values 0 and 1 give 0
        KeyCase{u"6", u"0", u"", u"0"}, KeyCase{u"6", u"1", u"", u"0"},
        KeyCase{u"6", u"3", u"", u"1"},
        // format 9 needs a site and a number
        KeyCase{u"9", u"45678", u"", u""}, KeyCase{u"9", u"45678", u" 1 ", u"111214"},
        KeyCase{u"9", u"4x", u"1", u""},
        // format 14: negative values are empty
        KeyCase{u"14", u"FFFFFFFFFFFFFFFF", u"", u""}, KeyCase{u"14", u"7FFFF", u"", u"0"},
        KeyCase{u"14", u"80000", u"", u"1"},
        // each rule at the length or value where it changes, and one past it
        KeyCase{u"2", u"01AB", u"", u"0"}, KeyCase{u"2", u"01ABC", u"", u"10"},
        KeyCase{u"2", u"01A", u"", u"10"}, KeyCase{u"12", u"AB", u"", u"0"},
        KeyCase{u"12", u"ABC", u"", u"10"}, KeyCase{u"1", u"FFFFFFFFFFFF", u"", u"281474976710655"},
        KeyCase{u"1", u"1000000000001", u"", u"1"},
        KeyCase{u"1", u"0FFFFFFFFFFFFFFFF", u"", u"281474976710655"},
        KeyCase{u"1", u"1FFFFFFFFFFFFFFFF", u"", u"0"},
        KeyCase{u"4", u"16777215", u"", u"68769808383"},
        KeyCase{u"4", u"4095", u"", u"68753035263"}, KeyCase{u"4", u"4096", u"", u"68769812480"},
        KeyCase{u"6", u"1FFFFFF", u"", u"16777215"}, KeyCase{u"6", u"2000000", u"", u"0"},
        KeyCase{u"8", u"010203040506", u"", u"6618611909121"},
        KeyCase{u"8", u"01020304050607", u"", u"6618611909121"}),
    [](const auto& info) {
        const KeyCase& c = info.param;
        const QString site = QString::fromUtf16(c.site);
        const QString expected = QString::fromUtf16(c.expected);
        return caseName(u"format "_s + QString::fromUtf16(c.format) + u' ' +
                        QString::fromUtf16(c.code) +
                        (site.isEmpty() ? QString() : u" site "_s + site) + u" gives "_s +
                        (expected.isEmpty() ? u"nothing"_s : expected));
    });

// One date text with its layout and the ISO text NormalizeDate should give, empty when the date is
// refused.
struct DateCase {
    const char16_t* text;
    // "0" is day.month.year and "1" the same with dashes; "2" is year.month.day and "3" that with
    // dashes. Another value, such as "4", is refused.
    const char16_t* format;
    const char16_t* expected; // NormalizeDate
};

// TestWithParam would bring a second Test base, so the parameter comes through WithParamInterface
// beside the clock fixture.
class NormalizeDateTest : public PinnedClock, public ::testing::WithParamInterface<DateCase> {};

TEST_P(NormalizeDateTest, Layouts) {
    const DateCase& c = GetParam();
    EXPECT_EQ(NormalizeDate(QString::fromUtf16(c.text), QString::fromUtf16(c.format)),
              QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.text).toStdString() << " / "
        << QString::fromUtf16(c.format).toStdString();
}

// A missing year is taken from the pinned clock: "05.06" gives 2025-06-05. Years of one or two
// digits count from 2000, so 24 is 2024 and 0 is 2000, while four digits are taken literally: 0024
// is the year 24 and 0000 is refused. The separator must fit the layout, days must exist in the
// calendar, and a time after the date is refused. Blanks around the parts and a trailing separator
// are allowed.
INSTANTIATE_TEST_SUITE_P(
    Layouts, NormalizeDateTest,
    ::testing::Values(
        DateCase{u"01.02.2024", u"0", u"2024-02-01"}, DateCase{u"1-2-2024", u"1", u"2024-02-01"},
        DateCase{u"2024.02.01", u"2", u"2024-02-01"}, DateCase{u"2024-2-1", u"3", u"2024-02-01"},
        DateCase{u"1.2.24", u"0", u"2024-02-01"}, DateCase{u"24-2-1", u"3", u"2024-02-01"},
        DateCase{u"1.2.0024", u"0", u"0024-02-01"}, DateCase{u"05.06", u"0", u"2025-06-05"},
        DateCase{u"06.05", u"2", u"2025-06-05"}, DateCase{u"05.06.", u"0", u"2025-06-05"},
        DateCase{u" 1 . 2 . 2024 . ", u"0", u"2024-02-01"}, DateCase{u"31.12.9999", u"0", u""},
        DateCase{u"2024-02-01 10:00", u"3", u""}, DateCase{u"30.02.2024", u"0", u""},
        DateCase{u"29.02.2024", u"0", u"2024-02-29"}, DateCase{u"01.02.2024", u"1", u""},
        DateCase{u"01.02.2024", u"4", u""}, DateCase{u"1.2.12345", u"0", u""},
        DateCase{u"", u"0", u""}, DateCase{u"5", u"0", u""},
        DateCase{u"1.2.0", u"0", u"2000-02-01"}, DateCase{u"1.2.0000", u"0", u""}),
    [](const auto& info) {
        // The layout is part of the name because the same text appears under more than one layout,
        // for example 01.02.2024 under 0, 1 and 4.
        const DateCase& c = info.param;
        const QString expected = QString::fromUtf16(c.expected);
        return caseName(QString::fromUtf16(c.text)) + "_layout_" +
               caseName(QString::fromUtf16(c.format)) + "_gives_" +
               (expected.isEmpty() ? std::string("nothing") : caseName(expected));
    });

// The parser itself accepts 31.12.9999; it is NormalizeDate that turns this date into empty text.
// Code that needs the raw date must therefore call the parser.
TEST_F(PinnedClock, TryParseDateByFormatGivesTheDate) {
    QDate d;
    ASSERT_TRUE(TryParseDateByFormat(u"31.12.9999"_s, u"0"_s, d));
    EXPECT_EQ(d, QDate(9999, 12, 31));
    EXPECT_FALSE(TryParseDateByFormat(u"31/12/2024"_s, u"0"_s, d));
}

// Ten digits get +7 in front, and eleven digits starting with 7 or 8 have that digit replaced by
// +7. A number written with + keeps its own country code. Nine digits, eleven starting with 9, or
// thirteen after the + give an empty result.
TEST(Conversions, Phones) {
    const std::pair<QString, QString> cases[] = {{u"8 (916) 123-45-67"_s, u"+79161234567"_s},
                                                 {u"9161234567"_s, u"+79161234567"_s},
                                                 {u"7 916 123 45 67"_s, u"+79161234567"_s},
                                                 {u"+7 (916) 123-45-67"_s, u"+79161234567"_s},
                                                 {u"+49 301 234 567"_s, u"+49301234567"_s},
                                                 {u"916123456"_s, QString()},
                                                 {u"99161234567"_s, QString()},
                                                 {u"+7916123456789"_s, QString()}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizePhone(in), out) << in.toStdString();

    // The split is by position: +7, three digits of city code, seven of number. One digit fewer
    // leaves the number empty.
    const TPhoneNumber p = SplitPhone(u"+79161234567"_s);
    EXPECT_EQ(p.CountryCode, u"+7"_s);
    EXPECT_EQ(p.CityCode, u"916"_s);
    EXPECT_EQ(p.Number, u"1234567"_s);
    EXPECT_TRUE(SplitPhone(u"+7916123456"_s).Number.isEmpty());
}

TEST(Conversions, IntegerText) {
    // A prefix of $, 0x or X means hexadecimal, with a sign allowed before it. Hexadecimal text
    // fills the 64 bits as a pattern, so sixteen F digits read as -1, while decimal text beyond
    // the signed range is refused. Leading zeros don't count towards the sixteen digits.
    const std::pair<QString, QString> decimal[] = {
        {u"007"_s, u"7"_s},
        {u"$1F"_s, u"31"_s},
        {u"0x1f"_s, u"31"_s},
        {u"X1F"_s, u"31"_s},
        {u"  -12"_s, u"-12"_s},
        {u"+5"_s, u"5"_s},
        {u"-$10"_s, u"-16"_s},
        {u"12 "_s, u"12"_s},
        {u"12.5"_s, QString()},
        {u""_s, QString()},
        {u"$"_s, QString()},
        {u"1 2"_s, QString()},
        {u"9223372036854775807"_s, u"9223372036854775807"_s},
        {u"9223372036854775808"_s, QString()},
        {u"-9223372036854775808"_s, u"-9223372036854775808"_s},
        {u"$8000000000000000"_s, u"-9223372036854775808"_s},
        {u"$FFFFFFFFFFFFFFFF"_s, u"-1"_s},
        {u"$10000000000000000"_s, QString()},
        {u"$0000000000000000001"_s, u"1"_s}};
    for (const auto& [in, out] : decimal)
        EXPECT_EQ(NormalizeDecimalText(in), out) << in.toStdString();
    // Trailing blank: NormalizeDecimalText trims, the rule itself does not.
    EXPECT_FALSE(ParseIntegerText(u"12 "_s).has_value());

    // -1 stands for unreadable text, so a caller can't tell it from a real -1.
    EXPECT_EQ(TextToInt64OrMinusOne(u"abc"_s), -1);
    EXPECT_EQ(TextToInt64OrMinusOne(u" 42 "_s), 42);
    // Only bare hexadecimal digits are accepted here: a sign or 0x prefix gives 0, unlike in the
    // integer rule above.
    EXPECT_EQ(HexTextToInt64(u"ff"_s), 255);
    EXPECT_EQ(HexTextToInt64(u"-1"_s), 0);
    EXPECT_EQ(HexTextToInt64(u"0x1"_s), 0);
    // The first argument limits the bits used: 0x1FF has nine ones, and a width of 8 keeps eight.
    // The result isn't padded to that width, so 0 at width 16 is just "0".
    EXPECT_EQ(IntToBinText(8, 0x1FF), u"11111111"_s);
    EXPECT_EQ(IntToBinText(32, -1), u"11111111111111111111111111111111"_s);
    EXPECT_EQ(IntToBinText(64, -1).size(), 64);
    EXPECT_EQ(IntToBinText(16, 0), u"0"_s);
    EXPECT_EQ(BinTextToInt64(u"101b"_s), 5);
    EXPECT_EQ(BinTextToInt64(u"B"_s), 0);
    EXPECT_EQ(BinTextToInt64(u"102"_s), 0);
    EXPECT_EQ(ReverseHexBytes(u"0A1B2C"_s), u"2C1B0A"_s);
    // An odd count of digits is first filled with a leading zero: A1B2C is read as 0A1B2C and then
    // reversed by pairs.
    EXPECT_EQ(ReverseHexBytes(u"A1B2C"_s), u"2C1B0A"_s);
    EXPECT_EQ(ReverseText(u" ab"_s), u"ba "_s);
    EXPECT_EQ(ReverseText(u"  "_s), QString());
    // One set bit gives true, fourteen set bits give false.
    EXPECT_TRUE(OddParity12(0x1000));
    EXPECT_FALSE(OddParity12(0x3FFF));
}

TEST(Utilities, Comparisons) {
    // TextDiffers ignores letter case and braces, so both spellings of an id count as equal.
    // XSStringDiffers below respects case.
    EXPECT_FALSE(TextDiffers(u"{ABCDEF01-0000-0000-0000-000000000001}"_s,
                             u"abcdef01-0000-0000-0000-000000000001"_s));
    EXPECT_TRUE(TextDiffers(u"Иванов"_s, u"Петров"_s));
    EXPECT_FALSE(TextDiffers(u"Иванов"_s, u"иванов"_s));
    EXPECT_FALSE(XSStringDiffers(std::nullopt, u""_s));
    EXPECT_TRUE(XSStringDiffers(u"Иванов"_s, u"иванов"_s));
    EXPECT_FALSE(XSDateTimeDiffers(std::nullopt, std::nullopt));
    const QDateTime utc(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    // 09:00 UTC and 12:00 at +03:00 are the same instant, so the offset alone is no difference.
    EXPECT_FALSE(XSDateTimeDiffers(utc, utc.toOffsetFromUtc(3 * 3600)));
    EXPECT_TRUE(XSDateTimeDiffers(utc, std::nullopt));
}

TEST(Utilities, NewIdsAreDistinctRandomIdsInUpperCase) {
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        // Even rounds test the braced form and odd rounds the bare one, so both share one set of
        // ids.
        const bool braces = i % 2 == 0;
        const QString id = braces ? newBracedId() : newUnbracedId();
        const QUuid parsed(id);
        ASSERT_EQ(id.size(), braces ? 38 : 36) << id.toStdString();
        // QUuid prints lower case, so comparing with its upper-case text checks both the case and
        // the exact layout.
        ASSERT_EQ(id, parsed.toString(braces ? QUuid::WithBraces : QUuid::WithoutBraces).toUpper());
        ASSERT_EQ(parsed.version(), QUuid::Random) << id.toStdString();
        ASSERT_EQ(parsed.variant(), QUuid::DCE) << id.toStdString();
        // Braces are removed before storing; otherwise the same id from both functions would count
        // as two.
        seen.insert(unbracedId(id));
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(Utilities, IdsReadBackBracedInUpperCase) {
    const struct {
        QString id, braced;
    } cases[] = {
        {u"abcdef01-2345-6789-abcd-ef0123456789"_s, u"{ABCDEF01-2345-6789-ABCD-EF0123456789}"_s},
        {u"{ABCDEF01-2345-6789-ABCD-EF0123456789}"_s, u"{ABCDEF01-2345-6789-ABCD-EF0123456789}"_s},
        {u" {abcdef01-0000-0000-0000-000000000000 "_s, u"{ABCDEF01-0000-0000-0000-000000000000}"_s},
        {u"äz-9}"_s, u"{ÄZ-9}"_s}, // not an id: upper case all the same
        {u"  "_s, QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bracedId(c.id), c.braced) << c.id.toStdString();
        EXPECT_EQ(LinkPair(c.id, c.id), c.braced + u'|' + c.braced) << c.id.toStdString();
    }
}

TEST(Utilities, TextHelpers) {
    const QByteArray data = QByteArray(200, 'x') + "\x01\x02\xff";
    QByteArray wrapped;
    const QByteArray b64 = data.toBase64();
    // The 203 bytes encode to 272 characters, cut into lines of at most 76 with line breaks the
    // decoder must skip. The last line holds the remaining 44.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        wrapped += b64.mid(i, 76) + "\r\n";
    EXPECT_EQ(Base64ToBytes(wrapped), data);
    // Bytes outside the alphabet are skipped wherever they stand, "=" in the middle too.
    const std::pair<QByteArray, QByteArray> base64[] = {
        {"TWFu TQ", "ManM"}, {"TW=Fu", "Man"}, {"TWFu=TWFu", "ManMan"}, {"TQ==", "M"},
        {"T", ""},           {"", ""},         {"*TWFu!", "Man"},       {"TWF1\r\n", "Mau"},
        {"VGV4dA", "Text"},  {"-_", ""},
    };
    // Missing padding is tolerated, so "TQ" still gives one byte, but a lone "T" holds only six
    // bits and gives none. The characters - and _ are not part of the accepted alphabet and are
    // skipped.
    for (const auto& [in, out] : base64)
        EXPECT_EQ(Base64ToBytes(in), out) << in.toStdString();

    // Only the backslash separates directories, so a path with forward slashes comes back whole.
    // Without the extension, the text after the last dot goes, but a dot in first place is part of
    // the name.
    const std::tuple<QString, bool, QString> names[] = {
        {u"C:\\Фото\\1234.jpg"_s, true, u"1234.jpg"_s},
        {u"C:\\Фото\\1234.jpg"_s, false, u"1234"_s},
        {u"a.b.c"_s, false, u"a.b"_s},
        {u".hidden"_s, false, u".hidden"_s},
        {u"C:\\dir\\"_s, true, QString()},
        {u"/home/a.jpg"_s, true, u"/home/a.jpg"_s},
        {QString(), true, QString()}};
    for (const auto& [path, ext, out] : names)
        EXPECT_EQ(FileNameFromPath(path, ext), out) << path.toStdString();
    // Blanks only: the tab stays.
    EXPECT_EQ(RemoveSpaces(u" a b\tc "_s), u"ab\tc"_s);
    EXPECT_TRUE(TrimWorkingSet());
}

} // namespace
