#include "source/readers/csv/CsvReader.h"

#include "TableText.h"
#include "shell/CodePage.h"
#include "source/readers/ReaderError.h"
#include "source/readers/TextDecoding.h"
#include "source/readers/csv/CsvDelimiter.h"
#include "support/TempFolder.h"
#include "support/Windows1251.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

Rows read(const QByteArray& bytes, WorkingTable table = {}) {
    CsvReader::loadBytes(bytes, table);
    return rowsOf(table);
}

struct CsvCase {
    const char* name;
    QByteArray bytes;
    Rows expected;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvCases : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvCases, ReadsAsExpected) {
    EXPECT_EQ(read(GetParam().bytes), GetParam().expected);
}

const CsvCase kCases[] = {
    {"SemicolonWhenOnlyCandidate",
     "a;b;c\n1;2;3\n",
     {{u"a"_s, u"b"_s, u"c"_s}, {u"1"_s, u"2"_s, u"3"_s}}},
    {"CommaBeatsSemicolonOnEqualCounts",
     "a,b;c\n1,2;3\n",
     {{u"a"_s, u"b;c"_s}, {u"1"_s, u"2;3"_s}}},
    {"TwoByteCharacterAfterFifteenAsciiBytes",
     // the character straddles the end of a 16-byte block of the field
     "abcdefghijklmno\xD0\x96;x\n\xD0\x98;y\n",
     {{u"abcdefghijklmnoЖ"_s, u"x"_s}, {u"И"_s, u"y"_s}}},
    {"HigherCountWins",
     "a;b;c,d\n1;2;3,4\n",
     {{u"a"_s, u"b"_s, u"c,d"_s}, {u"1"_s, u"2"_s, u"3,4"_s}}},
    {"QuotedDelimitersDoNotCount",
     "\"a,b\";c\n\"1,2\";3\n",
     {{u"a,b"_s, u"c"_s}, {u"1,2"_s, u"3"_s}}},
    {"ApostropheQuotesForDetection",
     "'a;b',c;d\n'1;2',3;4\n",
     {{u"'a;b'"_s, u"c;d"_s}, {u"'1;2'"_s, u"3;4"_s}}},
    {"PlainCountsWhenQuotedCountsDiffer",
     "\"a;b\";c\nd;e;f\n",
     // outside quotes 1 vs 2; plain counts 2 and 2
     {{u"a;b"_s, u"c"_s, u""_s}, {u"d"_s, u"e"_s, u"f"_s}}},
    {"HighestInEitherLineWhenNothingMatches",
     "a|b|c\nd\n",
     {{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s, u""_s, u""_s}}},
    {"OneLinePicksMostFrequent", "a,b;c;d", {{u"a,b"_s, u"c"_s, u"d"_s}}},
    {"NoCandidateMeansOneField", "hello world\nsecond\n", {{u"hello world"_s}, {u"second"_s}}},
    {"TabDelimited", "a\tb\n1\t2\n", {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}},
    {"BlankBeforeQuoteDroppedAfterQuoteDiscarded",
     "x; \"a;b\" ;y\nx; \"a;b\" ;y\n",
     {{u"x"_s, u"a;b"_s, u"y"_s}, {u"x"_s, u"a;b"_s, u"y"_s}}},
    {"DoubledQuoteInQuotedField",
     "\"say \"\"hi\"\"\";b\n1;2\n",
     {{u"say \"hi\""_s, u"b"_s}, {u"1"_s, u"2"_s}}},
    {"QuotesInsideUnquotedFieldKept",
     "a\"b\"c;d\n1;2\n",
     {{u"a\"b\"c"_s, u"d"_s}, {u"1"_s, u"2"_s}}},
    {"QuotedLastField", "a;\"b\"\"c\"\n1;2\n", {{u"a"_s, u"b\"c"_s}, {u"1"_s, u"2"_s}}},
    {"LeadingBlanksDroppedTrailingKept",
     "  a ;  b \n1;2\n",
     {{u"a "_s, u"b "_s}, {u"1"_s, u"2"_s}}},
    {"LineBreakInsideQuotes",
     "a;\"x\ny\";c\n1;2;3\n",
     {{u"a"_s, u"x\r\ny"_s, u"c"_s}, {u"1"_s, u"2"_s, u"3"_s}}},
    {"LineBreakInQuotesOverLastTwoLines",
     "a;b\n1;\"x\r\ny\"",
     {{u"a"_s, u"b"_s}, {u"1"_s, u"x\r\ny"_s}}},
    // The odd quote joins the last two lines; the field has no closing quote, so it is
    // empty and the text up to the next delimiter goes with it.
    {"UnclosedQuoteGivesEmptyValue",
     "a;b\n1;\"x\n2;3\n",
     {{u"a"_s, u"b"_s, u""_s}, {u"1"_s, u""_s, u"3"_s}}},
    {"OddRunClosesQuote", "\"a\"\"\"x;b\n1;2\n", {{u"a\"x"_s, u"b"_s}, {u"1"_s, u"2"_s}}},
    // Text after the closing quote joins the value; blanks before the delimiter do not.
    {"TextAfterClosingQuoteKept",
     "\xEF\xBB\xBF\"Ван Дер\" Берг;x\n\"a\"b  ;\"c\"\"\" d \"e\";f\n",
     {{u"Ван Дер Берг"_s, u"x"_s, u""_s}, {u"ab"_s, u"c\" d \"e\""_s, u"f"_s}}},
    {"TrailingDelimiterWritesNoCell",
     "a;b;\n1;2;3\n",
     {{u"a"_s, u"b"_s, u""_s}, {u"1"_s, u"2"_s, u"3"_s}}},
    {"EmptyLinesAreRows",
     "a;b\n\n1;2\n\n",
     {{u"a"_s, u"b"_s}, {u""_s, u""_s}, {u"1"_s, u"2"_s}, {u""_s, u""_s}}},
    {"CrAndCrLfAndLf",
     "a;b\r1;2\r\n3;4\n5;6",
     {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}, {u"5"_s, u"6"_s}}},
    {"VerticalTabBecomesCrLf", "a\vb;c\n1;2\n", {{u"a\r\nb"_s, u"c"_s}, {u"1"_s, u"2"_s}}},
    {"OnlyLineBreak", "\r\n", {{}}},
};

INSTANTIATE_TEST_SUITE_P(Csv, CsvCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file is read window by window; every window size must give what the whole bytes give.
Rows readInChunks(const QByteArray& bytes, qsizetype chunk) {
    QByteArray copy = bytes;
    QBuffer device(&copy);
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    WorkingTable table;
    CsvReader::loadDevice(device, table, chunk);
    return rowsOf(table);
}

Rows readWhole(const QByteArray& bytes) {
    WorkingTable table;
    CsvReader::loadBytes(bytes, table);
    return rowsOf(table);
}

TEST_P(CsvCases, SameInAnyWindow) {
    for (const qsizetype chunk : std::vector<qsizetype>{4, 5, 7, 13, 64})
        EXPECT_EQ(readInChunks(GetParam().bytes, chunk), GetParam().expected) << "window " << chunk;
}

// Runs of two-byte sequences are decoded in blocks; a fault or another kind of character at
// any place of a run must be found there.
TEST(CsvReader, TwoByteRuns) {
    const QByteArray ya = "\xD1\x8F", omega = "\xCF\x89", pad(70000, 'a');
    struct Break {
        const char* name;
        QByteArray bytes;
        bool valid;
    } breaks[] = {
        {"Ascii", "a", true},
        {"ThreeByte", "\xE2\x82\xAC", true},
        {"LowestLead", "\xC2\x80", true},
        {"HighestLead", "\xDF\xBF", true},
        {"OverlongC0", "\xC0\xAF", false},
        {"OverlongC1", "\xC1\xBF", false},
        {"TrailNotContinuation", "\xD0\x41", false},
        {"TrailIsLead", "\xD0\xD0", false},
        {"LoneTrail", "\x80", false},
        {"LeadAtEnd", "\xD0", false},
    };
    for (const Break& b : breaks)
        for (int before : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17})
            for (int after : {0, 9}) {
                SCOPED_TRACE(std::string(b.name) + " after " + std::to_string(before) + " pairs");
                QByteArray value;
                for (int i = 0; i < before; ++i)
                    value += i % 3 ? ya : omega;
                value += b.bytes;
                for (int i = 0; i < after; ++i)
                    value += ya;
                // After the checked prefix, so that the decoder has to find the fault.
                const QByteArray file = pad + ";;\nx;" + value + "\n" + value + "\n";
                const QString text = b.valid ? QString::fromUtf8(value) : CodePage::decode(value);
                EXPECT_EQ(read(file), (Rows{{QString::fromLatin1(pad), QString()},
                                            {u"x"_s, text},
                                            {text, QString()}}));
            }
}

// Values of ASCII mixed with two-byte sequences are decoded 16 bytes at a time: a fault or
// another kind of character anywhere in such a value, at or across a block's edge, in a
// value near the end of the input, of a window or of a joined line, must be found there.
TEST(CsvReader, MixedRuns) {
    const QByteArray parts[] = {"a",        "\xD1\x8F", " ", "\xCF\x89", "7",
                                "\xC2\x80", "\xDF\xBF", ".", "\xD0\x96"};
    const auto mixed = [&](int count, int seed) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += parts[std::size_t(i * 5 + seed) % std::size(parts)];
        return out;
    };
    struct Break {
        const char* name;
        QByteArray bytes;
        bool valid;
    } breaks[] = {
        {"None", "", true},
        {"VerticalTab", "\v", true},
        {"ThreeByte", "\xE2\x82\xAC", true},
        {"FourByte", "\xF0\x9F\x98\x80", true},
        {"OverlongC1", "\xC1\xBF", false},
        {"LeadE0Alone", "\xE0", false},
        {"LeadF8", "\xF8", false},
        {"TrailNotContinuation", "\xD0\x41", false},
        {"TrailIsLead", "\xD0\xD0", false},
        {"LoneTrail", "\x80", false},
        {"LeadAtEnd", "\xD0", false},
    };
    const QByteArray pad(70000, 'a');
    for (const Break& b : breaks)
        for (int before = 0; before <= 20; ++before)
            for (int after : {0, 1, 7, 12}) {
                SCOPED_TRACE(std::string(b.name) + " after " + std::to_string(before) +
                             " characters, " + std::to_string(after) + " behind");
                const QByteArray value = mixed(before, after) + b.bytes + mixed(after, before);
                if (value.isEmpty())
                    continue;
                // After the checked prefix, so that the decoder has to find the fault; the last
                // value ends the input.
                const QByteArray file =
                    pad + ";;\nx;" + value + ";\"q\n" + value + "\"\n" + value + "\n" + value;
                const QString text = (b.valid ? QString::fromUtf8(value) : CodePage::decode(value))
                                         .replace(u'\v', u"\r\n"_s);
                const Rows expected{{QString::fromLatin1(pad), QString(), QString()},
                                    {u"x"_s, text, u"q\r\n"_s + text},
                                    {text, QString(), QString()},
                                    {text, QString(), QString()}};
                EXPECT_EQ(read(file), expected);
                EXPECT_EQ(readInChunks(file, 4096), expected);
            }
}

TEST(CsvReader, WindowEdges) {
    const QByteArray ya = "\xD1\x8F"; // я in UTF-8
    const QByteArray far = QByteArray(150000, 'a');
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"MultiByteSequences",
         "x;" + ya + ya + ya + "\n" + ya + "b;" + ya + ya + "\n\xE2\x82\xAC;\xF0\x9F\x98\x80\n"},
        {"CrLfPairs", "ab;c\r\nd;e\r\nf;g\r\n\r\nh\r"},
        {"LoneCrs", "ab;c\rd;e\r\rf\r"},
        {"DoubledQuotes", "\"a\"\"b\"\"\"\"c\";\"\"\"\"\n\"\"\"x\";y\n"},
        {"QuotedLineBreaks", "a;\"x\r\ny\nz\rw\";b\n\"p\nq\";r\n\"s\r\n\"\n"},
        {"UnclosedQuoteToTheEnd", "a;b\n1;\"x\n2;3\n4;5\n6;7\n8;9"},
        {"CodePageText", "\xC8\xE2\xE0\xED;\xCF\xB8\xF2\xF0"
                         "\n\xE0\xE1\n"},
        {"ByteOrderMark", "\xEF\xBB\xBF"
                          "a;" +
                              ya + "\r\nb;c\n"},
        {"FaultFarIntoUtf8",
         "x;" + ya + "\n" + far + ";" + ya + "\n" + far + ";\xD1\n" + ya + ";y\n"},
        {"ValidFarIntoUtf8", "x;" + ya + "\n" + far + ";" + ya + "\n" + far + ";" + ya + "\n"},
        {"LongQuotedLine", "a;b\n\"" + far + "\n" + far + "\";c\nd;e\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows whole = readWhole(c.bytes);
        ASSERT_FALSE(whole.empty());
        for (const qsizetype chunk :
             std::vector<qsizetype>{4, 5, 6, 7, 9, 16, 4096, qsizetype(1) << 20})
            EXPECT_EQ(readInChunks(c.bytes, chunk), whole) << "window " << chunk;
    }
}

TEST(CsvReader, Encodings) {
    const QString names = u"Иванов;Пётр"_s;
    struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"Utf8Bom", "\xEF\xBB\xBF" + names.toUtf8(), names},
        {"Utf16LeBom",
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>(names.utf16()), names.size() * 2),
         names},
        {"Cp1251", "\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0", names},
        // Bytes that are valid UTF-8 with Cyrillic text: UTF-8 even without a mark.
        {"Utf8WithoutBom", names.toUtf8(), names},
        // A single invalid sequence makes the whole file the code page.
        {"BrokenUtf8IsCodePage", names.toUtf8() + "\xC0",
         Windows1251::decode(names.toUtf8() + "\xC0")},
        // A code-page file saved with a UTF-8 mark: the code page after the mark.
        {"CodePageBehindUtf8Bom", "\xEF\xBB\xBF\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0", names},
        // Code-page bytes behind a UTF-16 mark: an odd length, or even but CJK as UTF-16.
        {"CodePageBehindUtf16LeBomOdd", "\xFF\xFE\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0", names},
        {"CodePageBehindUtf16LeBomEven", "\xFF\xFE\xC8\xE2\xE0\xED\xEE\xE2\xE0;\xCF\xB8\xF2\xF0",
         u"Иванова;Пётр"_s},
        {"CodePageBehindUtf16BeBom", "\xFE\xFF\xC8\xE2\xE0\xED\xEE\xE2\xE0;\xCF\xB8\xF2\xF0",
         u"Иванова;Пётр"_s},
        // A high surrogate without its low half is no UTF-16 either.
        {"UnpairedSurrogateBehindUtf16Bom", "\xFF\xFE\x10\xD8\xE0;\xE0",
         Windows1251::decode("\x10\xD8\xE0;\xE0")},
    };
    for (const auto& c : cases) {
        const Rows rows = read(c.bytes);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].join(u';'), c.expected) << c.name;
    }
    QByteArray be("\xFE\xFF");
    for (QChar ch : names)
        be += char(ch.unicode() >> 8), be += char(ch.unicode() & 0xff);
    EXPECT_EQ(read(be).at(0).join(u';'), names);
}

// Every assigned byte above ASCII, read whole and window by window, against the table.
TEST(CsvReader, CodePageIsWindows1251) {
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    const QByteArray bytes = "a;" + high + "\r\n";
    const Rows expected{{u"a"_s, Windows1251::decode(high)}};
    EXPECT_EQ(read(bytes), expected);
    QByteArray copy = bytes;
    QBuffer device(&copy);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    WorkingTable table;
    CsvReader::loadDevice(device, table, 16);
    EXPECT_EQ(rowsOf(table), expected);
}

TEST(CsvReader, Utf8Check) {
    using TextDecoding::checkUtf8;
    using TextDecoding::Utf8Check;
    EXPECT_EQ(checkUtf8("plain ascii text, long enough"), Utf8Check::Ascii);
    EXPECT_EQ(checkUtf8("\xD0\x98\xE2\x82\xAC\xF0\x9F\x98\x80"), Utf8Check::Utf8);
    for (const char* bad :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD0", "\x80"})
        EXPECT_EQ(checkUtf8(bad), Utf8Check::NotUtf8) << QByteArray(bad).toHex().constData();
}

TEST(CsvReader, DelimiterCandidatesInOrder) {
    // Equal counts in both lines: the earlier candidate wins.
    const char16_t order[] = {u',', u';', u'#', u'\t', u'|', u'@', u'*', u'-', u'+', u'&'};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QString line = u"a"_s + QChar(order[i + 1]) + u"b"_s + QChar(order[i]) + u"c"_s;
        EXPECT_EQ(CsvDelimiter::detect(line, line), order[i]);
    }
    EXPECT_EQ(CsvDelimiter::detect(u"abc", u"def"), std::nullopt);

    // No candidate counts the same in both lines: the highest count in either line wins,
    // the earlier candidate on a tie.
    const struct {
        const char16_t* first;
        const char16_t* second;
        char16_t expected;
    } fallback[] = {
        {u"a;b,c", u"x", u','},     // ';' and ',' tie at one
        {u"a|b", u"x#y", u'#'},     // '#' and '|' tie at one, '#' comes first
        {u"a;b;c", u"x,y", u';'},   // two beats one
        {u"a,b", u"x;y;z;w", u';'}, // the higher count may be in the second line
    };
    for (const auto& c : fallback)
        EXPECT_EQ(CsvDelimiter::detect(QStringView(c.first), QStringView(c.second)), c.expected)
            << QString::fromUtf16(c.first).toStdString();
}

TEST(CsvReader, ZeroBytesLeavesTableAndNoLineIsAnError) {
    WorkingTable t;
    t.resize(3, 7);
    t.setCell(1, 1, u"kept"_s);
    CsvReader::loadBytes({}, t);
    EXPECT_EQ(t.rowCount(), 7);
    EXPECT_EQ(t.cell(1, 1), u"kept"_s);
    try {
        CsvReader::loadBytes("\xEF\xBB\xBF", t);
        FAIL() << "no error";
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.message(), u"File is empty"_s);
    }
}

TEST(CsvReader, ColumnsNeverLoweredRowsCutToLines) {
    WorkingTable t;
    t.resize(8, 2500);
    CsvReader::loadBytes("a;b\n1;2\n", t);
    EXPECT_EQ(t.columnCount(), 8);
    EXPECT_EQ(t.rowCount(), 2);
    // Growth in steps passes through the step boundary without losing rows.
    QByteArray many;
    for (int i = 0; i < 2345; ++i)
        many += QByteArray::number(i) + ";x\n";
    WorkingTable big;
    CsvReader::loadBytes(many, big);
    EXPECT_EQ(big.rowCount(), 2345);
    EXPECT_EQ(big.columnCount(), 2);
    EXPECT_EQ(big.cell(0, 1000), u"1000"_s);
    EXPECT_EQ(big.cell(0, 2344), u"2344"_s);
}

TEST(CsvReader, ReadsFileHeldOpenForWriting) {
    TempFolder dir;
    const QString path = dir.file(u"open.csv"_s);
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("a;b\n1;2\n");
    writer.flush();
    WorkingTable t;
    CsvReader::load(path, t);
    EXPECT_EQ(rowsOf(t), (Rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}));
    EXPECT_THROW(CsvReader::load(dir.file(u"missing.csv"_s), t), ReaderError);
}

} // namespace

// Fields are found in the bytes and only values decoded; the encoding must still be judged
// on every byte of the file, including bytes no value keeps.
TEST(CsvReader, EncodingJudgedOnAllBytes) {
    const QByteArray ya = "\xD1\x8F"; // я in UTF-8
    struct Case {
        const char* name;
        QByteArray bytes;
        bool utf8;
    };
    const QByteArray longValid = QByteArray(70000, 'a') + ya; // past the checked prefix
    const Case cases[] = {
        {"ValidThroughout", "x;" + ya + "\n" + longValid + ";y\n", true},
        {"FaultAfterPrefix", "x;" + ya + "\n" + longValid + ";\xFF\n", false},
        {"FaultAfterClosingQuote", "\"" + ya + "\"\xC0;b\n" + longValid + ";y\n", false},
        {"FaultInUnclosedQuote", "a;\"" + ya + "\xE0;b\n", false},
        {"LeadByteBeforeDelimiter", ya + "\xD1;b\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTable table;
        table.resize(1, 5);
        CsvReader::loadBytes(c.bytes, table);
        const QString expected = c.utf8 ? QString::fromUtf8(c.bytes) : CodePage::decode(c.bytes);
        // Both decodings keep the line structure; compare the first line's first value.
        WorkingTable byText;
        byText.resize(1, 5);
        CsvReader::loadBytes("\xEF\xBB\xBF" + expected.toUtf8(), byText);
        EXPECT_EQ(rowsOf(table), rowsOf(byText));
    }
}

TEST(CsvReader, FourByteSequencesAndVerticalTabs) {
    EXPECT_EQ(read("\xF0\x9F\x98\x80;a\x0B"
                   "b\n"),
              (Rows{{QString::fromUtf8("\xF0\x9F\x98\x80"), u"a\r\nb"_s}}));
    // A long ASCII value with a vertical tab past the first sixteen bytes.
    EXPECT_EQ(read("0123456789abcdefgh\x0Bi;\xD1\x8F\n"),
              (Rows{{u"0123456789abcdefgh\r\ni"_s, QString::fromUtf8("\xD1\x8F")}}));
}
