#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

// A streaming scanner for the plain XML that spreadsheet programs write for their large
// parts: UTF-8, elements with ASCII names, attributes, and text without references, CDATA,
// comments, processing instructions or carriage returns. It gives the events libxml2's SAX2
// parser gives for such a document, many times faster. It checks the document as it goes,
// and declines (raises Declined) at the first thing outside that subset or not well formed,
// leaving the part to the full parser from its start; it never reports an error itself.
class PlainXmlScanner {
public:
    struct Declined {};

    struct Attribute {
        std::string_view name;   // local name
        std::string_view prefix; // empty for none
        std::string_view value;
    };

    class Handler {
    public:
        virtual void start(std::string_view name, const std::vector<Attribute>& attributes) = 0;
        virtual void end(std::string_view name) = 0;
        virtual void text(std::string_view text) = 0;

    protected:
        ~Handler() = default;
    };

    explicit PlainXmlScanner(Handler& handler) : m_handler(handler) {}

    void feed(const char* data, qsizetype size);
    void finish();

private:
    // Scans the complete tokens of [p, end) and returns where the incomplete rest starts.
    const char* scan(const char* p, const char* end, bool final);
    const char* tag(const char* p, const char* end);
    const char* declaration(const char* p, const char* end);
    void text(const char* p, const char* end);

    Handler& m_handler;
    std::string m_carry;
    std::vector<std::string> m_open;
    std::vector<std::string> m_prefixes; // declared namespace prefixes
    std::vector<Attribute> m_attributes;
    bool m_started = false, m_rootClosed = false;
};
