/*
 * Feeds XML byte strings to XmlReader::loadBytes and checks the resulting rows or the error
 * message. A parameterised table of small documents fixes how elements, attributes, comments and
 * text become rows and columns. Separate tests cover encodings, error positions, the bound on
 * attributes, and external or nested entities. They share read, which lets a ReaderError through,
 * and errorOf, which wraps read and returns the message.
 */
#include "source/readers/xml/XmlReader.h"

#include "TableText.h"
#include "shell/CodePage.h"
#include "source/readers/ReaderError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

using namespace Qt::Literals::StringLiterals;

namespace {

Rows read(const QByteArray& bytes) {
    WorkingTable table;
    XmlReader::loadBytes(bytes, table);
    return rowsOf(table);
}

// An empty result means that the bytes were read without an error.
QString errorOf(const QByteArray& bytes) {
    try {
        read(bytes);
    } catch (const ReaderError& e) {
        return e.message();
    }
    return {};
}

struct XmlCase {
    const char* name;
    QByteArray bytes;
    Rows expected;
};
// googletest picks this overload up when it prints a parameter, so a failure shows the case's name
// and not a dump of the struct.
void PrintTo(const XmlCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlCases : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlCases, ReadsAsExpected) {
    EXPECT_EQ(read(GetParam().bytes), GetParam().expected);
}

// Each child of the root is a row, and values fill columns by position, not by element name: in
// the first case HR of the second person stands under the first person's "a", and the shorter row
// is padded with an empty text. A comment between rows takes a row, but the one after the last row
// adds none.
const XmlCase kCases[] = {
    {"AttributesThenElementsInDocumentOrder",
     "<staff>\n  <p id=\"1\" kind=\"a\">\n    <name>Ivan</name>\n    <dept>IT</dept>\n  </p>\n"
     "  <p id=\"2\"><dept>HR</dept><name>Olga</name></p>\n</staff>",
     {{u"1"_s, u"a"_s, u"Ivan"_s, u"IT"_s}, {u"2"_s, u"HR"_s, u"Olga"_s, u""_s}}},
    {"EmptyElementTakesAColumnAndTwoQuotesAreEmpty",
     "<r><p><a/><b>\"\"</b><c>x</c></p></r>",
     {{u""_s, u""_s, u"x"_s}}},
    {"OneChildElementGivesItsSubtreeText",
     "<r><p><wrap><inner>deep</inner></wrap><n>1</n></p></r>",
     {{u"deep"_s, u"1"_s}}},
    {"NestedElementsFlattenIntoColumns",
     "<r><p><name><first>A</first><last>B</last></name><n>1</n></p></r>",
     {{u"A"_s, u"B"_s, u"1"_s}}},
    {"CommentTakesAnEmptyRow",
     "<r><p><a>1</a><b>2</b></p><!-- gap --><p><a>3</a><b>4</b></p><!-- tail --></r>",
     {{u"1"_s, u"2"_s}, {u""_s, u""_s}, {u"3"_s, u"4"_s}}},
    {"EscapedTwiceComesOutOnce",
     "<r><p><a>&amp;lt;b&amp;gt; &amp;quot;q&amp;quot; &amp;amp;</a><b>A &amp; B</b></p></r>",
     {{u"<b> \"q\" &"_s, u"A & B"_s}}},
    {"LineBreaksAndInnerBlanksKept",
     "<r><p><a> x\ny </a><b>2</b></p></r>",
     {{u" x\ny "_s, u"2"_s}}},
    {"CdataIsText", "<r><p><a><![CDATA[<&>]]></a><b>2</b></p></r>", {{u"<&>"_s, u"2"_s}}},
    {"RootWithoutChildrenIsEmpty", "<r/>", {}},
};

// The case names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Xml, XmlCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlReader, HonoursDeclarationAndByteOrderMark) {
    const QString name = u"Иванов Пётр"_s;
    const QByteArray body = "<r><p><n>" + name.toUtf8() + "</n><x>1</x></p></r>";
    QByteArray utf16("\xFF\xFE");
    const QString text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><p><n>"_s + name +
                         u"</n><x>1</x></p></r>"_s;
    // Each UTF-16 unit takes two bytes. utf16() gives them in host order, which agrees with the FF
    // FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The same name arrives by declared code page, by the UTF-8 default, by a UTF-8 mark and by a
    // UTF-16 mark with a declaration, and must read the same from all four.
    const QByteArray inputs[] = {
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" +
            CodePage::encode(u"<r><p><n>"_s + name + u"</n><x>1</x></p></r>"_s),
        "<?xml version=\"1.0\"?>" + body,
        "\xEF\xBB\xBF" + body,
        utf16,
    };
    for (const QByteArray& in : inputs)
        EXPECT_EQ(read(in), (Rows{{name, u"1"_s}})) << in.left(40).toHex().constData();
}

TEST(XmlReader, Errors) {
    WorkingTable t;
    TempFolder dir;
    try {
        XmlReader::load(dir.file(u"missing.xml"_s), t);
        // Reached only if loading a missing file does not throw.
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.message(), u"XML file not found"_s);
    }
    EXPECT_EQ(errorOf("<r>\n<p>\n<a>1</b>\n</p></r>"), u"XMLDOM Parsing error 76 on line 3"_s);
    EXPECT_TRUE(errorOf("").startsWith(u"XMLDOM Parsing error "_s));
    EXPECT_TRUE(errorOf("not xml").startsWith(u"XMLDOM Parsing error "_s));
}

// Numbered names keep the attributes distinct, so the count alone can cause a refusal and not a
// duplicate name.
QByteArray attributes(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"v\"";
    return out;
}

QByteArray utf16le(const QByteArray& ascii) {
    const QString text = QString::fromLatin1(ascii);
    QByteArray out("\xFF\xFE");
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// An element with more attributes than the bound is refused before the parser, whose
// per-attribute duplicate check is quadratic, sees it; markup that only looks like
// attributes does not count.
TEST(XmlReader, RefusesAnElementWithTooManyAttributes) {
    // One attribute over the bound of 10000, on the third line so that the reported line number is
    // checked as well.
    const QByteArray crowded = "<r>\n<p>\n<e" + attributes(10001) + "/></p></r>";
    const QString refused = u"XMLDOM Parsing error 1 on line 3"_s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf(crowded), refused);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than 10000 attributes"),
              std::string::npos);
    testing::internal::CaptureStderr();
    // The count must also work on two-byte text, where the markup characters are not single bytes.
    EXPECT_EQ(errorOf(utf16le(crowded)), refused);
    // The single-quoted attribute counts too: 1 + 10000 is again one over the bound.
    EXPECT_EQ(errorOf("<?xml version=\"1.0\"?><r><p a='1'" + attributes(10000) + "/></r>"),
              u"XMLDOM Parsing error 1 on line 1"_s);
    testing::internal::GetCapturedStderr();

    WorkingTable table;
    // Exactly 10000 is still accepted, and each attribute becomes a column, the last at index
    // 9999.
    XmlReader::loadBytes("<r><p" + attributes(10000) + "/></r>", table);
    EXPECT_EQ(table.columnCount(), 10000);
    EXPECT_EQ(table.cell(9999, 0), u"v"_s);

    // Twice the bound in equals signs, placed in attribute values, a comment, CDATA, a processing
    // instruction and a DTD default. The lone apostrophe in the DTD comment must not be taken for
    // an opening quote.
    const QByteArray equals(20000, '=');
    const QByteArray lookalikes[] = {
        "<r><p a=\"" + equals + "\" b='" + equals + "'/></r>",
        "<r><!--" + equals + "--><p a=\"1\"/></r>",
        "<r><p><![CDATA[<x " + equals + ">]]></p><q a=\"1\"/></r>",
        "<?pi " + equals + "?><r><p a=\"1\"/></r>",
        "<!DOCTYPE r [<!-- ' --><!ATTLIST p a CDATA \"" + equals + "\">]><r><p a=\"1\"/></r>",
    };
    for (const QByteArray& in : lookalikes)
        EXPECT_NO_THROW(read(in)) << in.left(60).constData();
}

int g_loads = 0;
// Stands in for libxml2's loader: it counts each request and returns null, so that nothing is
// loaded.
xmlParserInputPtr countingLoader(const char*, const char*, xmlParserCtxtPtr) {
    ++g_loads;
    return nullptr;
}

TEST(XmlReader, LoadsNothingFromOutsideAndExpandsNoEntities) {
    TempFolder dir;
    // The file really exists, so its absence from the table cannot be put down to a bad path.
    const QString secret = dir.write(u"secret.txt"_s, "TOP-SECRET");
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" +
                                secret.toUtf8() + "\">]><r><p><a>&x;</a><b>2</b></p></r>";
    const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://" + secret.toUtf8() +
                           "\"><r><p><a>1</a></p></r>";
    const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
    // The loader is global to the process, so the previous one is put back after the two reads.
    xmlSetExternalEntityLoader(countingLoader);
    const Rows rows = read(external);
    ASSERT_EQ(rows.size(), 1u);
    // The reference stays in the text as written, neither replaced by the file's content nor
    // dropped.
    EXPECT_EQ(rows[0], (QStringList{u"&x;"_s, u"2"_s}));
    EXPECT_EQ(read(dtd), (Rows{{u"1"_s}}));
    xmlSetExternalEntityLoader(previous);
    EXPECT_EQ(g_loads, 0);

    // Entity expansion bomb: refused by the parser or read without expansion, quickly.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e0 \"lollollollollol\">";
    // Each level refers ten times to the one before, so &e11; would expand to 15 * 10^11
    // characters.
    for (int i = 1; i < 12; ++i) {
        bomb += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&e" + QByteArray::number(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><r><p><a>&e11;</a><b>&e11;&e11;</b></p></r>";
    try {
        const Rows r = read(bomb);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].at(0), u"&e11;"_s);
    } catch (const ReaderError& e) {
        EXPECT_TRUE(e.message().startsWith(u"XMLDOM Parsing error "_s));
    }
}

} // namespace
