// The program's windows-1251 table against the tests' own, and libxml2 reading and writing
// documents in it through the registered encoding.
#include "shell/CodePage.h"

#include "support/Windows1251.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(CodePage, EveryByteDecodesAsTheIndependentTable) {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // Decoding is compared with a separate table first, and fatally. Encoding is then checked only
    // by the round trip, which proves something only if the decoded text is right.
    const QString text = CodePage::decode(all);
    ASSERT_EQ(text, Windows1251::decode(all));
    EXPECT_EQ(CodePage::encode(text), all) << "every byte comes back";
}

TEST(CodePage, CharactersWithoutAByteBecomeSub) {
    // Some byte strings are split in two because a hex escape takes in every hex digit that
    // follows: without the break, \xB9 and the 5 after it would be read as one number. The lone
    // surrogate 0xD800 must cost one SUB and leave the z after it intact.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {u"Ёлка №5 €"_s, "\xA8\xEB\xEA\xE0 \xB9"
                         "5 \x88"},
        {u"a中b"_s, "a\x1A"
                    "b"},
        {u"x😀y"_s, "x\x1Ay"}, // one character, two UTF-16 units: one SUB
        {QString(QChar(0xD800)) + u"z"_s, "\x1Az"},
        {u""_s, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePage::encode(c.text), c.bytes) << c.text.toStdString();
}

// Freeing the document frees its whole tree, so the tests never free the root node. Strings
// returned by xmlNodeGetContent and xmlGetProp are copies and need xmlFree.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

TEST(CodePage, Libxml2ReadsAndWritesTheCodePage) {
    ASSERT_TRUE(CodePage::registeredWithLibxml2());
    for (const char* name : {"windows-1251", "WINDOWS-1251", "cp1251"}) {
        // Byte 0x98 has no character in windows-1251, yet it must come through as U+0098 and not
        // stop the parser.
        const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"") + name +
                               "\"?><a b=\"\xB9\">\xC8\xE2\xE0\xED\xA0\x98</a>";
        std::unique_ptr<xmlDoc, DocFree> doc(
            xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
        ASSERT_TRUE(doc) << name;
        xmlNode* root = xmlDocGetRootElement(doc.get());
        xmlChar* content = xmlNodeGetContent(root);
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(content)), u"Иван\u00A0\u0098"_s);
        xmlFree(content);
        xmlChar* attr = xmlGetProp(root, reinterpret_cast<const xmlChar*>("b"));
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(attr)), u"№"_s);
        xmlFree(attr);
    }
    // Written back in the code page; a character it lacks as a character reference.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("a"));
    xmlDocSetRootElement(doc.get(), root);
    // libxml2 holds text as UTF-8 in memory; the code page matters only when the document is
    // written.
    xmlNodeSetContent(root, reinterpret_cast<const xmlChar*>(u"Юля 中"_s.toUtf8().constData()));
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &out, &size, "windows-1251");
    const QByteArray written(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    // 20013 is the decimal form of U+4E2D. Unlike CodePage::encode, which would put a SUB there,
    // the XML output keeps the character.
    EXPECT_TRUE(written.contains("<a>\xDE\xEB\xFF &#20013;</a>")) << written.toStdString();
}

} // namespace
