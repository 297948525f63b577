#include "source/readers/PlainXmlScanner.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Events : PlainXmlScanner::Handler {
    std::string log;
    void start(std::string_view name,
               const std::vector<PlainXmlScanner::Attribute>& attributes) override {
        log.append("<").append(name);
        for (const auto& a : attributes)
            log.append(" ")
                .append(a.prefix)
                .append(a.prefix.empty() ? "" : ":")
                .append(a.name)
                .append("=")
                .append(a.value);
        log += ">";
    }
    void end(std::string_view name) override { log.append("</").append(name).append(">"); }
    void text(std::string_view text) override { log.append("[").append(text).append("]"); }
};

// The events of a document fed `chunk` bytes at a time; "declined" when the scanner leaves
// the document to the full parser.
std::string scan(std::string_view doc, std::size_t chunk) {
    Events events;
    PlainXmlScanner scanner(events);
    try {
        for (std::size_t at = 0; at < doc.size(); at += chunk)
            scanner.feed(doc.data() + at, qsizetype(std::min(chunk, doc.size() - at)));
        scanner.finish();
    } catch (const PlainXmlScanner::Declined&) {
        return "declined";
    }
    return events.log;
}

TEST(PlainXmlScanner, EventsOfPlainDocumentsInAnyChunks) {
    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r a=\"1\"><c/></r>\n",
         "<r a=1><c></c></r>"},
        {"<r xmlns=\"u\" xmlns:x=\"v\" x:id='7' b = \"a>b\"><v>\xD0\x98\t1\n</v></r>",
         "<r x:id=7 b=a>b><v>[\xD0\x98\t1\n]</v></r>"},
        {"<r>\n  <c>x</c >\n</r>", "<r>[\n  ]<c>[x]</c>[\n]</r>"},
    };
    for (const auto& c : cases)
        for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(1000)})
            EXPECT_EQ(scan(c.doc, chunk), c.events) << c.doc << " in chunks of " << chunk;
}

TEST(PlainXmlScanner, DeclinesWhatTheFullParserMustJudge) {
    for (const char* doc : {
             "<r>a&amp;b</r>",                                  // references
             "<r a=\"&lt;\"/>",                                 // references in a value
             "<r>a\r\nb</r>",                                   // line ends the parser normalises
             "<r a=\"x\ny\"/>",                                 // values the parser normalises
             "<r><![CDATA[x]]></r>",                            // CDATA
             "<r><!-- c --></r>",                               // comments
             "<r><?pi x?></r>",                                 // processing instructions
             "<!DOCTYPE r><r/>",                                // a document type
             "\xEF\xBB\xBF<r/>",                                // a byte-order mark
             " <r/>",                                           // blanks before the first tag
             "<?xml version=\"1.1\"?><r/>",                     // another version
             "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", // another encoding
             "<r a=\"1\" a=\"2\"/>",                            // a repeated attribute
             "<r a=\"1\"b=\"2\"/>",                             // attributes not parted by blanks
             "<r x:a=\"1\"/>",                                  // an undeclared prefix
             "<x:r/>",                                          // a prefixed element
             "<r><c></d></r>",                                  // mismatched tags
             "<r/><r/>",                                        // two roots
             "<r>",                                             // an unclosed root
             "",                                                // nothing
             "<r>\xD0</r>",                                     // bytes that are not UTF-8
             "<r>\xEF\xBF\xBF</r>",                             // a non-character
             "<r>\x01</r>",                                     // a control character
             "<r>]]></r>",  // the end of a CDATA section in text
             "<\xD0\x98/>", // a name the scanner does not take
         })
        EXPECT_EQ(scan(doc, 2), "declined") << doc;
}

} // namespace
