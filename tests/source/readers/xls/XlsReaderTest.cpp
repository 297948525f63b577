// Fixture workbooks read through the reader and compared with the text LibreOffice shows
// for them (ru-RU), except where the reader follows the spreadsheet; see make_fixtures.sh.
#include "source/readers/xls/XlsReader.h"

#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "support/CaseName.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(KX_FIXTURES_DIR "/xls/") + name;
}

QByteArray bytesOf(const QString& name) {
    QFile f(fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// RFC 4180 rows as LibreOffice writes them.
std::vector<QStringList> readCsv(const QString& name) {
    const QString text = QString::fromUtf8(bytesOf(name));
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n') {
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

struct OracleCase {
    const char* file;
    int sheet;
    const char* csv;
    // Cells (column, row) where the reader shows what the spreadsheet shows instead.
    std::map<std::pair<int, int>, QString> spreadsheet;
    int columns = -1, rows = -1; // when pictures grow the table beyond the cells
};

class XlsOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(XlsOracle, CellsAsShown) {
    const OracleCase& c = GetParam();
    WorkingTable table;
    XLSImport(fixture(QString::fromUtf8(c.file)), c.sheet, table);
    const auto expected = readCsv(QString::fromUtf8(c.csv));
    ASSERT_EQ(table.rowCount(), c.rows >= 0 ? c.rows : int(expected.size()));
    for (int r = 0; r < int(expected.size()); ++r) {
        ASSERT_EQ(table.columnCount(), c.columns >= 0 ? c.columns : expected[r].size())
            << "row " << r;
        for (int col = 0; col < int(expected[r].size()); ++col) {
            QString want = expected[r][col];
            want.replace(u"\n"_s, u"\r\n"_s);
            if (auto it = c.spreadsheet.find({col, r}); it != c.spreadsheet.end())
                want = it->second;
            EXPECT_EQ(table.cell(col, r).toStdString(), want.toStdString())
                << "cell (" << col << ", " << r << ")";
        }
    }
}

std::vector<OracleCase> oracleCases() {
    return {
        OracleCase{"formats.xls",
                   1,
                   "formats-Форматы.csv",
                   {
                       {{0, 6}, u"1E+20"_s},              // the spreadsheet's two-digit exponent
                       {{0, 18}, u"12,"_s},               // "#.##": the decimal point always shows
                       {{0, 56}, u" 1\u00a0234,50   "_s}, // '*' fill adds nothing
                       {{0, 57}, u" -     "_s},
                       {{0, 71}, u"6:00:00 AM"_s},              // built-in 19 is h:mm:ss AM/PM
                       {{0, 81}, u"01.01.1900"_s},              // day 1 of the 1900 system
                       {{0, 83}, u"среда, 15 марта 2023 г."_s}, // the system's long date
                   }},
        OracleCase{"staff.xls",
                   1,
                   "staff-Сотрудники.csv",
                   {{{0, 5}, u"ИСТИНА"_s}}}, // a logical value shows as such
        OracleCase{"staff.xls", 2, "staff-Отдел.csv", {}},
        OracleCase{"dates1904.xls", 0, "dates1904-1904.csv", {}},
        OracleCase{"lo_pictures.xls",
                   1,
                   "lo_pictures-Фото.csv",
                   {{{2, 1}, QString()}, // a hidden cell of a merged area stays empty
                                         // LibreOffice saved the formula without its text result
                                         // and recalculates; the reader shows what the file stores.
                    {{1, 0}, u"0"_s}},
                   3,
                   9}}; // hidden cell of a merged area stays empty
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsOracle, ::testing::ValuesIn(oracleCases()),
                         [](const auto& info) {
                             return caseName(QString::fromUtf8(info.param.file) + u" sheet "_s +
                                             QString::number(info.param.sheet));
                         });

TEST(XlsReader, SheetNamesInWorkbookOrder) {
    EXPECT_EQ(LoadSheetNames(fixture(u"staff.xls"_s)),
              (QStringList{u"Сотрудники"_s, u"Отдел"_s, u"Пусто"_s}));
}

TEST(XlsReader, SheetNumberBelowOneReadsTheFirstSheet) {
    WorkingTable first, zero, negative;
    XLSImport(fixture(u"staff.xls"_s), 1, first);
    XLSImport(fixture(u"staff.xls"_s), 0, zero);
    XLSImport(fixture(u"staff.xls"_s), -3, negative);
    EXPECT_EQ(zero.cell(0, 1), first.cell(0, 1));
    EXPECT_EQ(negative.cell(0, 1), u"123456789012345"_s);
}

TEST(XlsReader, DataFromB3KeepsItsPlace) {
    WorkingTable t;
    XLSImport(fixture(u"staff.xls"_s), 2, t);
    EXPECT_EQ(t.cell(1, 2), u"B3"_s);
    EXPECT_EQ(t.cell(0, 0), QString());
}

TEST(XlsReader, EmptySheetAndMissingSheet) {
    WorkingTable t;
    XLSImport(fixture(u"staff.xls"_s), 3, t);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.columnCount(), 0);
    EXPECT_THROW(XLSImport(fixture(u"staff.xls"_s), 4, t), ReaderError);
}

TEST(XlsReader, AnchoredJpegBelongsToTheCellRightOfItsCorner) {
    WorkingTable t;
    XLSImport(fixture(u"lo_pictures.xls"_s), 1, t);
    const CellPicture* p = t.picture(2, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->format, u"jpeg"_s);
    EXPECT_EQ(p->bytes, bytesOf(u"photo.jpg"_s)); // the original bytes
    // The anchor laid out on the sheet's grid: column B 71 px (1/256-character widths of
    // 7 px digits), rows 17 px; from B3 at 726/1024, 57/256 to C5 at 245/1024, 54/256.
    EXPECT_NEAR(p->size.width(), 38, 1);
    EXPECT_NEAR(p->size.height(), 34, 1);
    EXPECT_EQ(t.picture(1, 2), nullptr);
    // The table covers the anchored areas, to row 9.
    EXPECT_EQ(t.columnCount(), 3);
    EXPECT_EQ(t.rowCount(), 9);
}

// The corner's offsets decide the cell: past the middle of the column (dx1 > 512 of 1024)
// one column right, from the middle of the row (dy1 >= 128 of 256) one row down. The
// fixture's first anchor (B3 at 726/1024, 57/256) is rewritten in place for each case.
TEST(XlsReader, PictureCornerOffsetsAtTheCellMiddle) {
    QByteArray book = bytesOf(u"lo_pictures.xls"_s);
    const QByteArray anchorHeader = QByteArray::fromHex("10f012000000");
    const qsizetype at = book.indexOf(anchorHeader);
    ASSERT_GT(at, 0);
    const qsizetype dx1 = at + 6 + 4, dy1 = at + 6 + 8; // after flag and col1 / row1
    auto put16 = [&](qsizetype pos, int v) {
        book[pos] = char(v & 0xFF);
        book[pos + 1] = char(v >> 8);
    };
    const struct {
        int dx, dy, col, row;
    } cases[] = {{512, 57, 1, 2}, {513, 57, 2, 2}, {726, 127, 2, 2}, {726, 128, 2, 3}};
    const TempFolder dir;
    for (const auto& c : cases) {
        put16(dx1, c.dx);
        put16(dy1, c.dy);
        WorkingTable t;
        XLSImport(dir.write(u"anchor.xls"_s, book), 1, t);
        const std::string what = "dx1 " + std::to_string(c.dx) + ", dy1 " + std::to_string(c.dy);
        const CellPicture* p = t.picture(c.col, c.row);
        ASSERT_NE(p, nullptr) << what;
        EXPECT_EQ(p->format, u"jpeg"_s) << what;
        for (int col = 1; col <= 2; ++col) {
            for (int row = 2; row <= 3; ++row) {
                if (col != c.col || row != c.row) {
                    EXPECT_EQ(t.picture(col, row), nullptr) << what << " at " << col << "," << row;
                }
            }
        }
    }
}

TEST(XlsReader, PictureInTheLowerHalfOfARowBelongsToTheRowBelow) {
    WorkingTable t;
    XLSImport(fixture(u"lo_pictures.xls"_s), 1, t);
    EXPECT_EQ(t.picture(0, 6), nullptr);
    const CellPicture* p = t.picture(0, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->format, u"png"_s);
    EXPECT_EQ(p->bytes, bytesOf(u"photo.png"_s));
}

} // namespace

namespace {

// xlwt_bitmaps.xls (make_bitmap_records.py): bitmaps kept as IMDATA records of the sheet,
// each placed by the OBJ record before it; the second continues in CONTINUE records.
TEST(XlsReader, BitmapRecordsOfTheSheetAreCellPictures) {
    WorkingTable t;
    XLSImport(fixture(u"xlwt_bitmaps.xls"_s), 1, t);
    EXPECT_EQ(t.cell(1, 2), u"Большов"_s);
    const struct {
        int row;
        QSize size;
        QRgb bottomLeft; // the first pixel written: the gradient's start
    } cases[] = {{1, QSize(20, 16), qRgb(200, 40, 10)}, {2, QSize(64, 48), qRgb(10, 120, 220)}};
    for (const auto& c : cases) {
        const CellPicture* p = t.picture(2, c.row);
        ASSERT_NE(p, nullptr) << "row " << c.row;
        EXPECT_EQ(p->format, u"bmp"_s);
        const QImage image = QImage::fromData(p->bytes, "BMP");
        ASSERT_EQ(image.size(), c.size) << "row " << c.row;
        EXPECT_EQ(image.pixel(0, c.size.height() - 1), c.bottomLeft) << "row " << c.row;
        EXPECT_NEAR(p->size.width(), c.size.width(), 2) << "row " << c.row;
        EXPECT_NEAR(p->size.height(), c.size.height(), 2) << "row " << c.row;
    }
    EXPECT_EQ(t.picture(2, 3), nullptr);
}

// The first picture's records rewritten in place: what is not a Windows bitmap placed by a
// picture object is left out, the rest of the sheet read as before.
TEST(XlsReader, BitmapRecordsThatCannotBeShownAreLeftOut) {
    const QByteArray original = bytesOf(u"xlwt_bitmaps.xls"_s);
    const qsizetype imdata = original.indexOf(QByteArray::fromHex("7f00d40309000100"));
    const qsizetype obj = original.lastIndexOf(QByteArray::fromHex("5d003c00"), imdata);
    ASSERT_GT(imdata, 0);
    ASSERT_GT(obj, 0);
    auto put16 = [](QByteArray& b, qsizetype pos, int v) {
        b[pos] = char(v & 0xFF);
        b[pos + 1] = char(v >> 8);
    };
    const struct {
        const char* what;
        qsizetype at; // from the record's header
        int value;
        bool obj;
    } cases[] = {
        {"a metafile (cf 2)", 4, 2, false},
        {"a Macintosh picture (env 2)", 6, 2, false},
        {"a size beyond the record (lcb)", 8, 0x3D5, false},
        {"a DIB header of 16 bytes", 12, 16, false},
        {"an object that is no picture (ot 1)", 8, 1, true},
        {"an object of sub-records (ftCmo)", 4, 0x0015, true},
    };
    const TempFolder dir;
    for (const auto& c : cases) {
        QByteArray book = original;
        if (c.obj && c.value == 0x0015) {
            put16(book, obj + 4, 0x0015);
            put16(book, obj + 6, 0x0012);
        } else {
            put16(book, (c.obj ? obj : imdata) + c.at, c.value);
        }
        WorkingTable t;
        XLSImport(dir.write(u"bitmaps.xls"_s, book), 1, t);
        EXPECT_EQ(t.picture(2, 1), nullptr) << c.what;
        EXPECT_NE(t.picture(2, 2), nullptr) << c.what;
        EXPECT_EQ(t.cell(1, 1), u"Битова"_s) << c.what;
    }
}

} // namespace
