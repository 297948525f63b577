/*
 * Passes document chunks either to libxml2's push parser or to the plain scanner, and turns the
 * events of both into the same startElement, endElement and characters calls. Attributes stay in
 * the source's own arrays, which attribute() reads while startElement runs. What a handler throws
 * under libxml2 is stored, stops the parse and leaves through feed() or finish(); under the plain
 * scanner it passes straight through. finish() must follow the last chunk, as only then is a
 * document that breaks off detected.
 */
#include "source/readers/SaxParser.h"

#include "source/readers/ReaderError.h"

#include <climits>
#include <libxml/parser.h>
#include <libxml/tree.h>

using namespace Qt::Literals::StringLiterals;

namespace {
[[noreturn]] void incorrect() {
    throw ReaderError(u"Incorrect Excel file"_s);
}
std::string_view view(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}
} // namespace

struct SaxParser::Callbacks {
    static SaxParser* self(void* ctx) {
        return static_cast<SaxParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }
    // An error of a handler must not unwind through libxml2's C frames (it would leave the
    // parser's state behind): it stops the parser and is raised again once libxml2 returns.
    template <typename F> static void guarded(void* ctx, F f) {
        SaxParser* p = self(ctx);
        // Once an error is stored later events are dropped, so the first error is the one raised.
        if (p->m_error)
            return;
        try {
            f(p);
        } catch (...) { // whatever a handler throws: nothing may cross libxml2's frames
            p->m_error = std::current_exception();
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        }
    }
    static void start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
        guarded(ctx, [&](SaxParser* p) {
            p->m_attributes = attributes;
            p->m_attributeCount = nbAttributes;
            p->startElement(view(localname));
            // The array belongs to libxml2 and is good only for this callback; once cleared,
            // attribute() finds nothing in later events.
            p->m_attributes = nullptr;
            p->m_attributeCount = 0;
        });
    }
    static void end(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
        guarded(ctx, [&](SaxParser* p) { p->endElement(view(localname)); });
    }
    static void chars(void* ctx, const xmlChar* ch, int len) {
        guarded(ctx, [&](SaxParser* p) {
            p->characters(std::string_view(reinterpret_cast<const char*>(ch), size_t(len)));
        });
    }
};

struct SaxParser::PlainEvents final : PlainXmlScanner::Handler {
    explicit PlainEvents(SaxParser& parser) : self(parser), scanner(*this) {}
    void start(std::string_view name,
               const std::vector<PlainXmlScanner::Attribute>& attributes) override {
        self.m_plainAttributes = &attributes;
        self.startElement(name);
        self.m_plainAttributes = nullptr;
    }
    void end(std::string_view name) override { self.endElement(name); }
    void text(std::string_view text) override { self.characters(text); }

    SaxParser& self;
    PlainXmlScanner scanner;
};

void SaxParser::CtxtFree::operator()(_xmlParserCtxt* c) const {
    // A document type declaring entities makes libxml2 keep them in a document of its own,
    // which the context does not free.
    if (c->myDoc)
        xmlFreeDoc(c->myDoc);
    xmlFreeParserCtxt(c);
}

SaxParser::SaxParser() {
    static xmlSAXHandler handler = [] {
        xmlSAXHandler h{};
        // The SAX2 mark makes libxml2 use the namespace-aware element callbacks set below.
        h.initialized = XML_SAX2_MAGIC;
        h.startElementNs = Callbacks::start;
        h.endElementNs = Callbacks::end;
        h.characters = Callbacks::chars;
        h.cdataBlock = Callbacks::chars;
        // No entity, DTD or resolver callbacks: nothing is declared, loaded or expanded.
        return h;
    }();
    m_ctxt.reset(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
    if (!m_ctxt)
        incorrect();
    // The callbacks find their object through this pointer. The context was created without data,
    // so no callback can run before it is set.
    m_ctxt->_private = this;
    xmlCtxtUseOptions(m_ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                        XML_PARSE_NOCDATA);
}

SaxParser::~SaxParser() = default;

void SaxParser::scanPlain() {
    m_plain = std::make_unique<PlainEvents>(*this);
}

void SaxParser::feed(const char* data, qsizetype size) {
    if (m_plain) {
        m_plain->scanner.feed(data, size);
        return;
    }
    while (size > 0) {
        // xmlParseChunk takes an int length, so a larger buffer goes in slices.
        const int n = int(std::min<qsizetype>(size, INT_MAX / 2));
        const int rc = xmlParseChunk(m_ctxt.get(), data, n, 0);
        // Looked at before the return code, because a stopped parser may report failure too, and
        // the handler's own error would be replaced by the general one.
        if (m_error)
            std::rethrow_exception(m_error);
        if (rc != 0 || !m_ctxt->wellFormed)
            incorrect();
        data += n;
        size -= n;
    }
}

void SaxParser::finish() {
    if (m_plain) {
        m_plain->scanner.finish();
        return;
    }
    // The final 1 ends the input, which makes libxml2 report a missing root or elements still
    // open.
    const int rc = xmlParseChunk(m_ctxt.get(), nullptr, 0, 1);
    if (m_error)
        std::rethrow_exception(m_error);
    if (rc != 0 || !m_ctxt->wellFormed)
        incorrect();
}

std::string_view SaxParser::attribute(std::string_view name, bool prefixed) const {
    if (m_plainAttributes) {
        for (const PlainXmlScanner::Attribute& a : *m_plainAttributes)
            if (a.name == name && !a.prefix.empty() == prefixed)
                return a.value;
        return {};
    }
    for (int i = 0; i < m_attributeCount; ++i) {
        // libxml2 gives five pointers per attribute: local name, prefix, namespace URI, value
        // start and value end. The value is not null-terminated, so its length is a[4] - a[3]; the
        // attribute at i = 2 starts at index 10.
        const xmlChar** a = m_attributes + 5 * i;
        if (view(a[0]) == name && (a[1] != nullptr) == prefixed)
            return std::string_view(reinterpret_cast<const char*>(a[3]), size_t(a[4] - a[3]));
    }
    return {};
}
