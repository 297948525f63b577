#pragma once

#include "service/ServiceConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SecurityHeader;

namespace Soap {
inline const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString kWsseNs = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
inline const QString kWsuNs = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
} // namespace Soap

// Streaming XML writer (libxml2) for request bodies. Elements are named by namespace
// role; a role's namespace is declared on the first element that needs it in scope.
class XmlWriter {
public:
    explicit XmlWriter(const ServiceConfig& config);
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void start(NsRole role, const QString& name);
    void startNs(const QString& prefix, const QString& nsUri, const QString& name);
    void attribute(const QString& name, const QString& value);
    void text(const QString& text);
    void end();
    // <name>text</name>, <name i:nil="true"/>.
    void element(NsRole role, const QString& name, const QString& text);
    void nilElement(NsRole role, const QString& name);
    void declareNs(const QString& prefix, const QString& nsUri);
    // Declares the role's prefix on the open element unless it is in scope, so that the
    // children of a contract or array share one declaration.
    void ensureNs(NsRole role);
    const ServiceConfig& config() const { return m_config; }

    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    const ServiceConfig& m_config;
};

// A parsed XML document (libxml2, no network, no DTD, no entity expansion).
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(void* node) : m_node(node) {}
    bool isNull() const { return !m_node; }
    QString localName() const;
    QString nsUri() const;
    QString text() const;
    // xsi:nil="true" in any version of the XML Schema instance namespace.
    bool isNil() const;
    QList<XmlElement> children() const;
    // First child element with this local name, in any namespace.
    XmlElement child(const QString& localName) const;

private:
    void* m_node = nullptr;
};

class XmlDocument {
public:
    // Throws ServiceError when the text is not well-formed or carries a DTD.
    static std::shared_ptr<XmlDocument> parse(const QByteArray& bytes);
    ~XmlDocument();
    XmlElement root() const;
    // Exclusive-free canonical form (C14N 1.0 without comments), for comparisons.
    QByteArray canonical() const;

private:
    XmlDocument() = default;
    void* m_doc = nullptr;
};

// SOAP 1.1 envelope with `headers` in its Header; `body` writes the Body's content.
QByteArray writeEnvelope(const ServiceConfig& config,
                         const std::vector<std::shared_ptr<const SecurityHeader>>& headers,
                         const std::function<void(XmlWriter&)>& body);

// The response envelope's first Body child (the wrapper). A SOAP fault throws
// ServiceError with the fault's text; a document that is no envelope throws too.
struct SoapResponse {
    std::shared_ptr<XmlDocument> doc;
    XmlElement bodyElement;
};
SoapResponse readEnvelope(const QByteArray& bytes);

// The text with the content of every Password element replaced by "[redacted]", for
// anything that records or shows a request.
QByteArray redactPasswords(const QByteArray& xml);

// Canonical form of an XML text, or empty when it cannot be parsed.
QByteArray canonicalXml(const QByteArray& bytes);
