#pragma once

#include "source/readers/PlainXmlScanner.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

struct _xmlParserCtxt;

// A streaming (SAX) XML parse on libxml2, fed in chunks, for the parts of a workbook.
// It loads nothing from outside and expands no entities. Subclasses get element starts and
// ends by local name and character data; attributes are read with attribute() during
// startElement. A malformed document raises ReaderError("Incorrect Excel file").
class SaxParser {
public:
    SaxParser();
    virtual ~SaxParser();
    SaxParser(const SaxParser&) = delete;
    SaxParser& operator=(const SaxParser&) = delete;

    void feed(const char* data, qsizetype size);
    void finish();
    // Scans with PlainXmlScanner instead, until it declines (PlainXmlScanner::Declined
    // leaves feed() or finish()): the part is then to be parsed again from its start by a
    // fresh parser. Called before the first feed().
    void scanPlain();

protected:
    virtual void startElement(std::string_view name) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(std::string_view) {}

    // The value of an attribute of the element being started, by local name; a prefixed
    // attribute matches when `prefixed` is set (r:id), an unprefixed one otherwise.
    std::string_view attribute(std::string_view name, bool prefixed = false) const;

private:
    struct Callbacks;
    struct PlainEvents;
    struct CtxtFree {
        void operator()(_xmlParserCtxt* c) const;
    };
    std::unique_ptr<_xmlParserCtxt, CtxtFree> m_ctxt;
    const unsigned char** m_attributes = nullptr;
    int m_attributeCount = 0;
    std::exception_ptr m_error;
    std::unique_ptr<PlainEvents> m_plain;
    const std::vector<PlainXmlScanner::Attribute>* m_plainAttributes = nullptr;
};
