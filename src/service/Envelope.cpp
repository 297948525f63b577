#include "service/Envelope.h"

#include "service/SecurityHeader.h"
#include "service/ServiceError.h"

#include <QRegularExpression>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Borrows the bytes without copying. Passing a temporary is fine within a single libxml2 call, as
// it lives until the end of that statement, but the pointer must not be kept.
const xmlChar* X(const QByteArray& b) {
    return reinterpret_cast<const xmlChar*>(b.constData());
}
QString Q(const xmlChar* s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Prefix of each role; the service namespace is the default namespace of the body.
const char16_t* prefixOf(NsRole r) {
    // Prefixes must differ from one another and from s, i, o and u, which writeEnvelope uses for
    // the envelope and its headers.
    switch (r) {
    case NsRole::Service:
        return u"";
    case NsRole::Entity:
        return u"e";
    case NsRole::Employee:
        return u"a";
    case NsRole::Position:
        return u"p";
    case NsRole::Key:
        return u"k";
    case NsRole::AccessLevel:
        return u"l";
    case NsRole::Folder:
        return u"f";
    case NsRole::TimeTracking:
        return u"t";
    case NsRole::System:
        return u"y";
    case NsRole::Serialization:
        return u"z";
    case NsRole::Arrays:
        return u"r";
    case NsRole::Count:
        break;
    }
    return u"x";
}

// Accepts whatever stands between the two fixed ends, so the year in the namespace does not
// matter.
bool isXsiNs(const QString& uri) {
    return uri.startsWith(u"http://www.w3.org/"_s) && uri.endsWith(u"/XMLSchema-instance"_s);
}

} // namespace

struct XmlWriter::Impl {
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;
    // Namespace declarations in scope, one frame per open element.
    std::vector<std::vector<std::pair<QString, QString>>> frames;

    // The writer goes first because it still refers to the buffer and may flush into it. Either
    // pointer can be null when construction failed half-way.
    ~Impl() {
        if (writer)
            xmlFreeTextWriter(writer);
        if (buffer)
            xmlBufferFree(buffer);
    }
    // Searches from the innermost element outwards and stops at the first binding of the prefix.
    // If an inner element has bound it to another URI, the answer is false even when an outer one
    // matches.
    bool inScope(const QString& prefix, const QString& uri) const {
        for (auto f = frames.rbegin(); f != frames.rend(); ++f)
            for (const auto& [p, u] : *f)
                if (p == prefix)
                    return u == uri;
        return false;
    }
};

XmlWriter::XmlWriter(const ServiceConfig& config) : m(std::make_unique<Impl>()), m_config(config) {
    m->buffer = xmlBufferCreate();
    m->writer = m->buffer ? xmlNewTextWriterMemory(m->buffer, 0) : nullptr;
    // Throwing here leaks nothing: m is already constructed, so its destructor frees the buffer.
    if (!m->writer)
        throw ServiceError(u"XML writer could not be created"_s);
    xmlTextWriterStartDocument(m->writer, nullptr, "utf-8", nullptr);
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::startNs(const QString& prefix, const QString& nsUri, const QString& name) {
    const QByteArray qname = (prefix.isEmpty() ? name : prefix + u':' + name).toUtf8();
    xmlTextWriterStartElement(m->writer, X(qname));
    // The frame has to exist before declareNs runs, because declareNs records the binding in the
    // last frame.
    m->frames.emplace_back();
    if (!m->inScope(prefix, nsUri))
        declareNs(prefix, nsUri);
}

// Valid only while the start tag is still open, that is before any text or child is written, since
// a declaration is an attribute.
void XmlWriter::declareNs(const QString& prefix, const QString& nsUri) {
    const QByteArray attr = (prefix.isEmpty() ? u"xmlns"_s : u"xmlns:"_s + prefix).toUtf8();
    xmlTextWriterWriteAttribute(m->writer, X(attr), X(nsUri.toUtf8()));
    m->frames.back().emplace_back(prefix, nsUri);
}

// Declares the prefix on the element now open, for the benefit of its children; it does nothing if
// the same binding is already in scope.
void XmlWriter::ensureNs(NsRole role) {
    const QString prefix = QString::fromUtf16(prefixOf(role));
    if (!m->inScope(prefix, m_config[role]))
        declareNs(prefix, m_config[role]);
}

void XmlWriter::start(NsRole role, const QString& name) {
    startNs(QString::fromUtf16(prefixOf(role)), m_config[role], name);
}

// A prefix in the name is written as it stands, so the caller must have declared it. The library
// escapes special characters in the value.
void XmlWriter::attribute(const QString& name, const QString& value) {
    xmlTextWriterWriteAttribute(m->writer, X(name.toUtf8()), X(value.toUtf8()));
}

void XmlWriter::text(const QString& text) {
    xmlTextWriterWriteString(m->writer, X(text.toUtf8()));
}

void XmlWriter::end() {
    // Full end tag, so that an empty string reads back as an element without content.
    xmlTextWriterFullEndElement(m->writer);
    // Declarations made on this element end with it, so a following sibling that needs them
    // declares them anew.
    m->frames.pop_back();
}

void XmlWriter::element(NsRole role, const QString& name, const QString& value) {
    start(role, name);
    // Null and empty strings give the same result, an element with no content, which is distinct
    // from nil.
    if (!value.isEmpty())
        text(value);
    end();
}

void XmlWriter::nilElement(NsRole role, const QString& name) {
    start(role, name);
    // writeEnvelope declares this prefix on the root, so the declaration is added only when the
    // writer is used without that root.
    if (!m->inScope(u"i"_s, Soap::kXsiNs))
        declareNs(u"i"_s, Soap::kXsiNs);
    attribute(u"i:nil"_s, u"true"_s);
    xmlTextWriterEndElement(m->writer); // self-closing
    // Done by hand because end(), which normally drops the frame, would write a full end tag.
    m->frames.pop_back();
}

// Closes the document and flushes, as text may still sit in the writer and not in the buffer. The
// bytes are copied, so the result outlives the writer.
QByteArray XmlWriter::finish() {
    xmlTextWriterEndDocument(m->writer);
    xmlTextWriterFlush(m->writer);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(m->buffer)),
                   xmlBufferLength(m->buffer));
    // Drops the line break that libxml2 adds when it ends a document.
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// --- reading -------------------------------------------------------------------

static xmlNodePtr N(void* p) {
    return static_cast<xmlNodePtr>(p);
}

// libxml2 stores the name without its prefix, so an element written as a:Name gives "Name".
QString XmlElement::localName() const {
    return m_node ? Q(N(m_node)->name) : QString();
}
QString XmlElement::nsUri() const {
    return m_node && N(m_node)->ns ? Q(N(m_node)->ns->href) : QString();
}

// Joins the text of all descendants, not just direct text. The library allocates the string, hence
// the xmlFree after copying.
QString XmlElement::text() const {
    if (!m_node)
        return {};
    xmlChar* c = xmlNodeGetContent(N(m_node));
    const QString s = Q(c);
    xmlFree(c);
    return s;
}

bool XmlElement::isNil() const {
    if (!m_node)
        return false;
    for (xmlAttrPtr a = N(m_node)->properties; a; a = a->next) {
        // Both the local name and the namespace must match, so an unrelated attribute called nil
        // is ignored.
        if (Q(a->name) != u"nil"_s || !a->ns || !isXsiNs(Q(a->ns->href)))
            continue;
        xmlChar* v = xmlNodeListGetString(N(m_node)->doc, a->children, 1);
        const QString value = Q(v).trimmed();
        xmlFree(v);
        // XML Schema allows two spellings of a true boolean, "true" and "1"; with any other value
        // the element is not nil.
        return value == u"true"_s || value == u"1"_s;
    }
    return false;
}

// Keeps document order and leaves out text and comments, so indentation between elements never
// shows up as a child.
QList<XmlElement> XmlElement::children() const {
    QList<XmlElement> out;
    if (m_node)
        for (xmlNodePtr c = N(m_node)->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                out.append(XmlElement(c));
    return out;
}

// Returns the first match by local name, or a null element. Since a null element answers each
// query with an empty result, lookups can be chained without tests, as readEnvelope does for
// Reason and Text.
XmlElement XmlElement::child(const QString& name) const {
    if (m_node)
        for (xmlNodePtr c = N(m_node)->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && Q(c->name) == name)
                return XmlElement(c);
    return {};
}

namespace {
// The caller owns the returned document, which is never null and has a root element. Each failure
// path frees the document before throwing.
xmlDocPtr parseSafely(const QByteArray& bytes, int extra) {
    // No network, no DTD loading, entities left unexpanded; a document with a DTD is refused.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | extra;
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, options);
    if (doc && (doc->intSubset || doc->extSubset)) {
        xmlFreeDoc(doc);
        throw ServiceError(u"The response carries a document type declaration"_s);
    }
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (doc)
            xmlFreeDoc(doc);
        throw ServiceError(u"The response is not well-formed XML"_s);
    }
    return doc;
}
} // namespace

// Elements taken from the document point into its tree, so whoever keeps an element must keep this
// shared pointer as well.
std::shared_ptr<XmlDocument> XmlDocument::parse(const QByteArray& bytes) {
    std::shared_ptr<XmlDocument> d(new XmlDocument);
    d->m_doc = parseSafely(bytes, 0);
    return d;
}

XmlDocument::~XmlDocument() {
    if (m_doc)
        xmlFreeDoc(static_cast<xmlDocPtr>(m_doc));
}

XmlElement XmlDocument::root() const {
    return XmlElement(xmlDocGetRootElement(static_cast<xmlDocPtr>(m_doc)));
}

// Uses inclusive Canonical XML 1.0 over the whole document, leaving comments out. A negative
// length means failure and gives an empty array.
static QByteArray c14n(xmlDocPtr doc) {
    xmlChar* out = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
    QByteArray result = n >= 0 ? QByteArray(reinterpret_cast<const char*>(out), n) : QByteArray();
    xmlFree(out);
    return result;
}

// Blank text survives here because parse adds no extra options, whereas canonicalXml drops it.
QByteArray XmlDocument::canonical() const {
    return c14n(static_cast<xmlDocPtr>(m_doc));
}

// Works on the raw text, so it needs no well-formed input. The prefix is optional and the name
// must end after Password: o:Password holding "abc" keeps its tags and holds "[redacted]", while
// PasswordHint is left alone.
QByteArray redactPasswords(const QByteArray& xml) {
    static const QRegularExpression re(u"(<([A-Za-z_][\\w.-]*:)?Password\\b[^>]*>)[^<]*(</)"_s);
    QString text = QString::fromUtf8(xml);
    text.replace(re, u"\\1[redacted]\\3"_s);
    return text.toUtf8();
}

// Brings documents that differ only in indentation or attribute order to the same bytes, which
// makes them comparable. Input that cannot be parsed gives an empty array instead of an exception.
QByteArray canonicalXml(const QByteArray& bytes) {
    try {
        xmlDocPtr doc = parseSafely(bytes, XML_PARSE_NOBLANKS);
        const QByteArray out = c14n(doc);
        xmlFreeDoc(doc);
        return out;
    } catch (const ServiceError&) {
        return {};
    }
}

// --- envelopes -----------------------------------------------------------------

QByteArray writeEnvelope(const ServiceConfig& config,
                         const std::vector<std::shared_ptr<const SecurityHeader>>& headers,
                         const std::function<void(XmlWriter&)>& body) {
    XmlWriter w(config);
    w.startNs(u"s"_s, Soap::kEnvelopeNs, u"Envelope"_s);
    // Declared on the root so that nil elements anywhere in the body can use it without repeating
    // it.
    w.declareNs(u"i"_s, Soap::kXsiNs);
    // With no headers the Header element is left out altogether.
    if (!headers.empty()) {
        w.startNs(u"s"_s, Soap::kEnvelopeNs, u"Header"_s);
        for (const auto& h : headers) {
            w.startNs(u"o"_s, Soap::kWsseNs, u"Security"_s);
            // Must come straight after the start of Security, because attributes cannot follow
            // child content.
            if (h->mustUnderstand)
                w.attribute(u"s:mustUnderstand"_s, u"1"_s);
            // Declares the u prefix for Created and Expires, which inherit it; UsernameToken lies
            // outside and uses the o prefix of Security.
            w.startNs(u"u"_s, Soap::kWsuNs, u"Timestamp"_s);
            w.startNs(u"u"_s, Soap::kWsuNs, u"Created"_s);
            w.text(serviceDateTime(h->created));
            w.end();
            w.startNs(u"u"_s, Soap::kWsuNs, u"Expires"_s);
            w.text(serviceDateTime(h->expires));
            w.end();
            w.end();
            w.startNs(u"o"_s, Soap::kWsseNs, u"UsernameToken"_s);
            w.startNs(u"o"_s, Soap::kWsseNs, u"Username"_s);
            w.text(h->username);
            w.end();
            // redactPasswords finds this element by its name, so the two must change together.
            w.startNs(u"o"_s, Soap::kWsseNs, u"Password"_s);
            w.text(h->password);
            w.end();
            w.end();
            w.end();
        }
        w.end();
    }
    w.startNs(u"s"_s, Soap::kEnvelopeNs, u"Body"_s);
    // The callback must close everything it opens; otherwise the two end calls below would close
    // its elements instead of Body and Envelope.
    body(w);
    w.end();
    w.end();
    return w.finish();
}

SoapResponse readEnvelope(const QByteArray& bytes) {
    SoapResponse r;
    r.doc = XmlDocument::parse(bytes);
    const XmlElement env = r.doc->root();
    if (env.localName() != u"Envelope"_s)
        throw ServiceError(u"The response is not a SOAP envelope"_s);
    const XmlElement body = env.child(u"Body"_s);
    if (body.isNull())
        throw ServiceError(u"The response has no SOAP body"_s);
    const QList<XmlElement> content = body.children();
    if (!content.isEmpty() && content.first().localName() == u"Fault"_s) {
        const XmlElement f = content.first();
        QString text = f.child(u"faultstring"_s).text().trimmed();
        if (text.isEmpty()) // SOAP 1.2 shape
            text = f.child(u"Reason"_s).child(u"Text"_s).text().trimmed();
        if (text.isEmpty())
            text = f.child(u"faultcode"_s).text().trimmed();
        throw ServiceFaultError(text.isEmpty() ? u"SOAP fault"_s : text);
    }
    if (!content.isEmpty())
        r.bodyElement = content.first();
    return r;
}
