#include "source/readers/FileReader.h"

#include "TableText.h"
#include "source/readers/ReaderError.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FileReader, PicksTheReaderByLowerCaseExtension) {
    TempFolder dir;
    const struct {
        QString name;
        QByteArray bytes;
        bool read;
        QString firstCell;
    } cases[] = {
        {u"a.CSV"_s, "x;y\n", true, u"x"_s},
        {u"b.Xml"_s, "<r><p><a>v</a></p></r>", true, u"v"_s},
        {u"c.xlsx"_s, {}, true, u"Фамилия"_s},
        {u"d.txt"_s, "x;y\n", false, u"keep"_s},
    };
    for (const auto& c : cases) {
        // Empty bytes mark the case that uses the ready-made workbook, since a workbook cannot be
        // written as a short literal.
        const QString path = c.bytes.isEmpty()
                                 ? QStringLiteral(KX_FIXTURES_DIR "/readers/values_sst.xlsx")
                                 : dir.write(c.name, c.bytes);
        WorkingTable t;
        t.resize(1, 1);
        // Shows whether anything was loaded: for "d.txt" open returns null, and the cell must
        // still read "keep".
        t.setCell(0, 0, u"keep"_s);
        const std::unique_ptr<FileReader> reader = FileReader::open(path);
        EXPECT_EQ(reader != nullptr, c.read) << c.name.toStdString();
        EXPECT_EQ(FileReader::canOpen(path), c.read) << c.name.toStdString();
        if (reader) {
            EXPECT_FALSE(reader->hasSheetChoice());
            EXPECT_TRUE(reader->sheetNames().isEmpty());
            reader->load(0, t);
        }
        EXPECT_EQ(t.cell(0, 0), c.firstCell) << c.name.toStdString();
    }
}

TEST(FileReader, KxreadPrintsJsonOrTheReadersMessage) {
    TempFolder dir;
    const QString tool = QStringLiteral(KX_BIN_DIR "/kxread");
    QProcess p;
    p.start(tool, {dir.write(u"t.csv"_s, "a;\"b\"\"\\\";c\n1;2\n")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(),
              "{\"rows\": 2, \"cols\": 3, \"cells\": [\n[\"a\", \"b\\\"\\\\\", \"c\"],\n"
              "[\"1\", \"2\", \"\"]], \"pictures\": []}\n");
    // The header row a mapping is matched against: the last of H header rows, trimmed.
    const QString headed = dir.write(u"h.csv"_s, "Отчёт\n Фамилия ;Таб. №\nИванов;1\n");
    const struct {
        QString rows;
        QByteArray printed;
    } headerCases[] = {{u"2"_s, "[\"Фамилия\", \"Таб. №\"]\n"}, {u"0"_s, "[]\n"}};
    for (const auto& c : headerCases) {
        p.start(tool, {headed, u"--header-rows"_s, c.rows});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardOutput(), c.printed) << c.rows.toStdString();
    }
    p.start(tool, {dir.write(u"bad.xml"_s, "<r>")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    // The tool's words in Russian, the reader's own text after them.
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.startsWith(u"Ошибка чтения файла "_s)) << err.toStdString();
    EXPECT_TRUE(err.contains(u": XMLDOM Parsing error "_s)) << err.toStdString();
}

} // namespace
