/*
 * Tests XLSX loading from fixture files on disk and from packages assembled in memory, and then
 * the date and text helpers on their own. The in-memory tests join fixed relationship and workbook
 * parts with a worksheet string, finish the zip and hand its bytes to XlsxReader::loadBytes. The
 * filled WorkingTable is compared as rows of strings through rowsOf, while failures go through
 * errorOf, which turns a ReaderError into its message.
 */
#include "source/readers/xlsx/XlsxReader.h"

#include "TableText.h"
#include "source/readers/ReaderError.h"
#include "source/readers/ZipPackage.h"
#include "source/readers/xlsx/XlsxValues.h"
#include "xlsx/ZipWriter.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFixtures = QStringLiteral(KX_FIXTURES_DIR "/readers/");

Rows readFile(const QString& name) {
    WorkingTable t;
    XlsxReader::load(kFixtures + name, t);
    return rowsOf(t);
}

// An empty result means the load succeeded, so a damaged package that is accepted fails the
// comparison with the expected message. Exceptions of other types pass through and fail the test.
QString errorOf(const QByteArray& bytes) {
    WorkingTable t;
    try {
        XlsxReader::loadBytes(bytes, t);
    } catch (const ReaderError& e) {
        return e.message();
    }
    return {};
}

// These three parts form one chain: the root relationship leads to xl/workbook.xml, whose sheet
// carries r:id rId1, and the workbook's own relationships resolve rId1 to worksheets/sheet1.xml,
// relative to xl/. Changing an id or path in one needs the same change in the others.
const QByteArray kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const QByteArray kWorkbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray kWorkbookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

// A null sheetData leaves the worksheet out although the relationships still name it; an empty
// string gives a worksheet without rows. The writer is returned unfinished so that a caller can
// add a sheet part of its own.
ZipWriter packageWithout(const char* sheetData) {
    ZipWriter z;
    z.addStored(u"_rels/.rels"_s, kRels);
    z.addStored(u"xl/workbook.xml"_s, kWorkbook);
    z.addStored(u"xl/_rels/workbook.xml.rels"_s, kWorkbookRels);
    if (sheetData)
        z.addStored(
            u"xl/worksheets/sheet1.xml"_s,
            QByteArray(
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
                sheetData + "</sheetData></worksheet>");
    return z;
}

TEST(XlsxReader, ActiveSheetUsedRangeAndValuesByType) {
    // Written by an independent writer (make_xlsx_fixtures.py): data from B3 on the second,
    // active sheet; ru_RU decimal comma and short date.
    const Rows common{
        {u"Фамилия"_s, u"line one\nline two"_s, u"05.03.2024"_s, u"05.03.2024 14:30:15"_s},
        {u"1,23456789012346E16"_s, u"12345678901234567"_s, u"1234,5"_s, u""_s},
        {u"0,3"_s, u"ab"_s, u"True"_s, u"1E-6"_s},
    };
    EXPECT_EQ(readFile(u"values_inline.xlsx"_s), common);
    Rows withRich = common;
    // The extra row has one filled cell and is padded to the table's four columns.
    withRich.push_back({u"Rich text runs"_s, u""_s, u""_s, u""_s});
    EXPECT_EQ(readFile(u"values_sst.xlsx"_s), withRich);
}

TEST(XlsxReader, CellsWithoutReferencesAndEmptySheet) {
    WorkingTable t;
    // Cells without a reference follow one another, so "1" and "ab" land in A1 and B1. The
    // phonetic text "x" is left out of the joined runs. C3 then stretches the table to three
    // columns and three rows, with row 2 blank and the error value read as empty text.
    ZipWriter z = packageWithout(
        R"(<row><c><v>1</v></c><c t="inlineStr"><is><r><t>a</t></r><rPh><t>x</t></rPh><r><t>b</t></r></is></c></row><row r="3"><c r="C3" t="e"><v>#N/A</v></c></row>)");
    XlsxReader::loadBytes(z.finish(), t);
    EXPECT_EQ(rowsOf(t),
              (Rows{{u"1"_s, u"ab"_s, u""_s}, {u""_s, u""_s, u""_s}, {u""_s, u""_s, u""_s}}));
    // The same table is loaded again, so the three earlier rows must be gone. A sheet without
    // cells still gives one row and one column.
    XlsxReader::loadBytes(packageWithout("").finish(), t);
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.columnCount(), 1);
}

// Date texts are kept per day number; days that share a keeping place, repeated and
// alternating, and date-styled values that are no dates must each come out right.
TEST(XlsxReader, DateStyledValues) {
    // The package is built by hand because the workbook relationships need a second entry that
    // leads to the styles part.
    ZipWriter z;
    z.addStored(u"_rels/.rels"_s, kRels);
    z.addStored(u"xl/workbook.xml"_s, kWorkbook);
    z.addStored(
        u"xl/_rels/workbook.xml.rels"_s,
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    // A cell's s attribute is a zero-based index into cellXfs, so s="1" below selects the entry
    // with format 14, a date format.
    z.addStored(
        u"xl/styles.xml"_s,
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)");
    // 110892 is 45356 + 65536, and -1 and 65535 also agree in their low 16 bits, so a store
    // indexed by those bits would mix up each pair. 45356.5 has the same whole day as 45356 but
    // must show its time, and "-1" must stay a plain number.
    const struct {
        const char* value;
        QString text;
    } cases[] = {
        {"45356", u"05.03.2024"_s},  {"110892", u"11.08.2203"_s},
        {"45356", u"05.03.2024"_s},  {"45356.5", u"05.03.2024 12:00:00"_s},
        {"45356", u"05.03.2024"_s},  {"-1", u"-1"_s},
        {"65535", u"04.06.2079"_s},  {"-1", u"-1"_s},
        {"+45357", u"06.03.2024"_s},
    };
    QByteArray sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row>)";
    Rows expected(1);
    for (const auto& c : cases) {
        sheet += QByteArray(R"(<c s="1"><v>)") + c.value + "</v></c>";
        expected[0] << c.text;
    }
    z.addStored(u"xl/worksheets/sheet1.xml"_s, sheet + "</row></sheetData></worksheet>");
    WorkingTable t;
    XlsxReader::loadBytes(z.finish(), t);
    EXPECT_EQ(rowsOf(t), expected);
}

TEST(XlsxReader, DamagedPackagesAreIncorrect) {
    const QString incorrect = u"Incorrect Excel file"_s;
    EXPECT_EQ(errorOf("not a zip at all"), incorrect);
    EXPECT_EQ(errorOf(packageWithout(nullptr).finish()), incorrect); // sheet part missing
    // The cell asks for shared string 7, but the package has no shared strings part.
    EXPECT_EQ(errorOf(packageWithout(R"(<row><c t="s"><v>7</v></c></row>)").finish()), incorrect);
    EXPECT_EQ(errorOf(packageWithout(R"(<row><c><v>abc</v></c></row>)").finish()), incorrect);
    // XFE is column 24*676 + 6*26 + 5 = 16385, one past XFD, the last column of the format.
    EXPECT_EQ(errorOf(packageWithout(R"(<row><c r="XFE1"><v>1</v></c></row>)").finish()),
              incorrect);
    EXPECT_EQ(errorOf(packageWithout(R"(<row><c><v>1</v></row>)").finish()), incorrect);
    QByteArray truncated = packageWithout("<row/>").finish();
    // The end record is 22 bytes long, so cutting 30 removes it whole along with the last 8 bytes
    // of the directory.
    truncated.chop(30);
    EXPECT_EQ(errorOf(truncated), incorrect);
}

TEST(XlsxReader, RefusesDecompressionBombs) {
    const QByteArray prefix =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    const qint64 twoGb = qint64(2) << 30;
    struct {
        const char* name;
        qint64 declared;
    } cases[] = {{"HonestDirectory", -1},
                 {"DirectoryUnderstatesSize", 1 << 20},
                 {"DirectoryUnderRatio", qint64(100) << 20}};
    for (const auto& c : cases) {
        // The worksheet is left out here so that the oversized part can take its name without a
        // duplicate entry.
        ZipWriter z = packageWithout(nullptr);
        z.addDeflatedFill(u"xl/worksheets/sheet1.xml"_s, prefix, ' ', twoGb, c.declared);
        const QByteArray bomb = z.finish();
        // Keeps the case meaningful: under 4 MiB of archive for a 2 GiB sheet is a ratio above
        // 512.
        EXPECT_LT(bomb.size(), 4 << 20) << c.name;
        // Refused before inflating past the bound (the benchmarks time it).
        const QString message = errorOf(bomb);
        // These refusals carry a detail after the colon, unlike the bare message for damaged
        // packages.
        EXPECT_TRUE(message.startsWith(u"Incorrect Excel file: "_s))
            << c.name << " " << message.toStdString();
    }
}

TEST(XlsxValues, DateFormatsAndSerials) {
    // The low ids are judged without a format code, the others come with one. Letters that could
    // pass for date parts must not count when they are quoted (" mm"), escaped (\m) or inside a
    // bracketed colour or locale tag, yet the bracketed hours of [h]:mm do.
    const struct {
        int id;
        QString code;
        bool date;
    } formats[] = {
        {14, {}, true},
        {22, {}, true},
        {0, {}, false},
        {4, {}, false},
        {49, {}, false},
        {164, u"dd.mm.yyyy"_s, true},
        {165, u"#,##0.00\" mm\""_s, false},
        {166, u"[Red]0.00"_s, false},
        {167, u"[h]:mm"_s, true},
        {168, u"[$-419]0%"_s, false},
        {169, u"0.0\\m"_s, false},
        {170, u"General"_s, false},
    };
    for (const auto& f : formats)
        EXPECT_EQ(XlsxValues::isDateFormat(f.id, f.code), f.date)
            << f.id << " " << f.code.toStdString();

    EXPECT_EQ(XlsxValues::dateText(45356, false), u"05.03.2024"_s);
    EXPECT_EQ(XlsxValues::dateText(45356.5, false), u"05.03.2024 12:00:00"_s);
    // The value is about 0.0009 seconds short of midnight, so it rounds up to the next day and is
    // shown without a time.
    EXPECT_EQ(XlsxValues::dateText(45356.99999999, false), u"06.03.2024"_s);
    EXPECT_EQ(XlsxValues::dateText(1, false), u"01.01.1900"_s);
    // The 1900 system counts a 29 February 1900 that never existed as day 60, so 1 March is 61 and
    // not 60.
    EXPECT_EQ(XlsxValues::dateText(61, false), u"01.03.1900"_s);
    EXPECT_EQ(XlsxValues::dateText(0, true), u"01.01.1904"_s);
    EXPECT_TRUE(XlsxValues::dateText(-1, false).isEmpty());
    // _x005F_ yields an underscore, and the result is not scanned again, so the following x0041_
    // stays as text. _xZZZZ_ has no hex digits and is kept.
    EXPECT_EQ(XlsxValues::unescapeText(u"a_x000D_b_x005F_x0041_ _xZZZZ_"_s),
              u"a\rb_x0041_ _xZZZZ_"_s);
}

} // namespace
