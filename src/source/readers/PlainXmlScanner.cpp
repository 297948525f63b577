/*
 * Turns chunks of XML bytes into start, end and text events. feed() joins new bytes to the carry
 * left by the call before, scan() passes complete tokens to declaration(), tag() and text(), and
 * an incomplete one waits for more data. The views given to the handler point into the chunk, the
 * carry or the stack of open names, so they hold only during the callback. finish() comes last: it
 * flushes the carry and checks that the root was closed. Declined may be thrown after events have
 * already been delivered.
 */
#include "source/readers/PlainXmlScanner.h"

#include "source/readers/TextDecoding.h"

#include <algorithm>
#include <cstring>

namespace {

// Checked after each feed on what is left unscanned, so it bounds the memory held between chunks,
// not a token that arrives whole.
constexpr std::size_t kMaxCarry = std::size_t(1) << 20; // a text run or a tag
constexpr std::size_t kMaxDepth = 100;
constexpr std::size_t kMaxAttributes = 32;
constexpr std::size_t kMaxName = 200;

[[noreturn]] void decline() {
    throw PlainXmlScanner::Declined{};
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// An ASCII name at p; its end, or p when there is none.
const char* name(const char* p, const char* end) {
    // No data also gives p, so callers must test for the end before they take an empty name as an
    // error.
    if (p == end || !isNameStart(*p))
        return p;
    const char* q = p + 1;
    while (q < end && isNameChar(*q))
        ++q;
    if (std::size_t(q - p) > kMaxName)
        decline();
    return q;
}

// Bytes that may stand in text or an attribute value as they are: strict UTF-8 without
// U+FFFE and U+FFFF, no control characters but tab and LF (tab and LF not in a value, which
// the parser would normalise), no carriage return, no references, no '<'.
void checkChars(std::string_view s, bool value) {
    bool nonAscii = false;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            nonAscii = true;
        } else if (c < 0x20) {
            if (value || (c != '\t' && c != '\n'))
                decline();
        } else if (c == '&' || c == '<') {
            decline();
        }
    }
    // U+FFFE and U+FFFF can be encoded in UTF-8, so their byte sequences are searched for
    // separately. A pure ASCII run skips these passes.
    if (nonAscii && (TextDecoding::checkUtf8(QByteArrayView(s.data(), qsizetype(s.size()))) ==
                         TextDecoding::Utf8Check::NotUtf8 ||
                     s.find("\xEF\xBF\xBE") != std::string_view::npos ||
                     s.find("\xEF\xBF\xBF") != std::string_view::npos))
        decline();
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

} // namespace

void PlainXmlScanner::feed(const char* data, qsizetype size) {
    if (m_carry.empty()) {
        // With nothing carried over, the chunk is scanned in place and only its unfinished tail is
        // copied.
        const char* rest = scan(data, data + size, false);
        m_carry.assign(rest, std::size_t(data + size - rest));
    } else {
        m_carry.append(data, std::size_t(size));
        const char* b = m_carry.data();
        const char* rest = scan(b, b + m_carry.size(), false);
        // Erased only after scan() returns, because views handed out during the scan point into
        // the carry.
        m_carry.erase(0, std::size_t(rest - b));
    }
    if (m_carry.size() > kMaxCarry)
        decline();
}

void PlainXmlScanner::finish() {
    const char* b = m_carry.data();
    scan(b, b + m_carry.size(), true);
    m_carry.clear();
    // Catches an empty document as well as elements still open, since the flag is set only when
    // the outermost element ends.
    if (!m_rootClosed)
        decline();
}

const char* PlainXmlScanner::scan(const char* p, const char* end, bool final) {
    if (!m_started && p < end) {
        // The declaration, if any, stands at the very start; a byte-order mark or blanks
        // before the first tag are left to the parser.
        if (*p != '<')
            decline();
        // Five bytes are needed to tell "<?xml" from an element, so a shorter start waits for more
        // unless this is the last call.
        if (end - p < 5 && !final)
            return p;
        m_started = true;
        if (end - p >= 5 && std::memcmp(p, "<?xml", 5) == 0) {
            const char* after = declaration(p, end);
            if (!after) {
                if (final)
                    decline();
                // Reset so that the next call tries the declaration again from its first byte.
                m_started = false;
                return p;
            }
            p = after;
        }
    }
    while (p < end) {
        if (*p == '<') {
            const char* after = tag(p, end);
            if (!after) {
                if (final)
                    decline();
                return p;
            }
            p = after;
            continue;
        }
        const char* lt = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!lt) {
            // Text is reported only once the next '<' is seen, so a run split between chunks
            // reaches the handler whole: after "<v>12" the carry is "12", and "3</v>" then makes
            // it report "123".
            if (!final)
                return p;
            lt = end;
        }
        text(p, lt);
        p = lt;
    }
    return p;
}

// <?xml version="1.0" [encoding="UTF-8"] [standalone="yes"|"no"] ?>; null when incomplete.
const char* PlainXmlScanner::declaration(const char* p, const char* end) {
    const char* close = nullptr;
    for (const char* q = p + 5; q + 1 < end; ++q)
        if (q[0] == '?' && q[1] == '>') {
            close = q;
            break;
        }
    if (!close) {
        if (end - p > 512)
            decline();
        return nullptr;
    }
    const char* q = p + 5;
    // Reads one pseudo-attribute at q and moves q past its closing quote. An absent optional one
    // leaves q in place for the next key, so the order of the calls below fixes the order
    // accepted, and anything left over declines. The s == q test demands a blank before each key.
    const auto pseudo = [&](std::string_view key, bool required,
                            std::initializer_list<std::string_view> values, bool anyCase) {
        const char* s = skipSpace(q, close);
        if (s == q || std::size_t(close - s) < key.size() ||
            std::string_view(s, key.size()) != key) {
            if (required)
                decline();
            return;
        }
        s = skipSpace(s + key.size(), close);
        if (s == close || *s != '=')
            decline();
        s = skipSpace(s + 1, close);
        if (s == close || (*s != '"' && *s != '\''))
            decline();
        const char* v = s + 1;
        const char* ve = std::find(v, close, *s);
        if (ve == close)
            decline();
        std::string value(v, ve);
        if (anyCase)
            std::transform(value.begin(), value.end(), value.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        if (std::find(values.begin(), values.end(), value) == values.end())
            decline();
        q = ve + 1;
    };
    pseudo("version", true, {"1.0"}, false);
    pseudo("encoding", false, {"utf-8"}, true);
    pseudo("standalone", false, {"yes", "no"}, false);
    if (skipSpace(q, close) != close)
        decline();
    return close + 2;
}

// One tag at p ('<'); where it ends, or null when it is incomplete.
const char* PlainXmlScanner::tag(const char* p, const char* end) {
    if (end - p < 2)
        return nullptr;
    if (p[1] == '/') {
        const char* n = p + 2;
        const char* ne = name(n, end);
        const char* q = skipSpace(ne, end);
        if (q == end)
            return nullptr;
        // Comparing with the innermost open name enforces nesting: "<a><b></a>" declines because
        // back() is "b".
        if (ne == n || *q != '>' || m_open.empty() ||
            std::string_view(n, std::size_t(ne - n)) != m_open.back())
            decline();
        // The handler's view points into back(), so the name is popped only after the call.
        m_handler.end(m_open.back());
        m_open.pop_back();
        if (m_open.empty())
            m_rootClosed = true;
        return q + 1;
    }
    const char* n = p + 1;
    const char* ne = name(n, end);
    // A name touching the end of the data may be cut short, as "<ro" of "<row>", so it counts as
    // incomplete.
    if (ne == end)
        return nullptr;
    if (ne == n || m_rootClosed || m_open.size() >= kMaxDepth)
        decline(); // <?, <!, a second root, or too deep
    // An incomplete tag is scanned again from its '<' with the next chunk. Hence the list is
    // cleared on each attempt, and no event is sent until the closing '>' has been found.
    m_attributes.clear();
    std::vector<std::string_view> declarations; // namespace prefixes declared here
    const char* q = ne;
    bool empty = false;
    for (;;) {
        const char* s = skipSpace(q, end);
        if (s == end)
            return nullptr;
        if (*s == '>') {
            q = s + 1;
            break;
        }
        if (*s == '/') {
            if (s + 1 == end)
                return nullptr;
            if (s[1] != '>')
                decline();
            empty = true;
            q = s + 2;
            break;
        }
        if (s == q)
            decline(); // attributes are parted by blanks
        const char* a = s;
        const char* ae = name(a, end);
        // For r:id, a stays on "r" while local moves on to "id"; if the two are still equal later,
        // there is no prefix.
        const char* local = a;
        if (ae < end && *ae == ':') {
            local = ae + 1;
            ae = name(local, end);
            if (ae == local && ae != end)
                decline();
        }
        if (ae == end)
            return nullptr;
        if (ae == a)
            decline();
        s = skipSpace(ae, end);
        if (s == end)
            return nullptr;
        if (*s != '=')
            decline();
        s = skipSpace(s + 1, end);
        if (s == end)
            return nullptr;
        if (*s != '"' && *s != '\'')
            decline();
        const char* v = s + 1;
        // Only the opening quote character ends the value, so a '>' within it does not end the
        // tag.
        const char* ve = static_cast<const char*>(std::memchr(v, *s, std::size_t(end - v)));
        if (!ve)
            return nullptr;
        const std::string_view value(v, std::size_t(ve - v));
        checkChars(value, true);
        const std::string_view prefix =
            local == a ? std::string_view() : std::string_view(a, std::size_t(local - 1 - a));
        const std::string_view localName(local, std::size_t(ae - local));
        if ((prefix.empty() && localName == "xmlns") || prefix == "xmlns") {
            // A declaration: an empty or reserved one, or one made twice on the element,
            // is left to the parser's namespace rules.
            const std::string_view declared = prefix.empty() ? std::string_view() : localName;
            // The default namespace is listed under an empty name, so a second plain xmlns is
            // found as a duplicate just like a repeated prefix.
            if (value.empty() || declared.starts_with("xml") ||
                std::find(declarations.begin(), declarations.end(), declared) != declarations.end())
                decline();
            declarations.push_back(declared);
            if (!prefix.empty())
                m_prefixes.emplace_back(localName);
        } else {
            if (m_attributes.size() >= kMaxAttributes)
                decline();
            // Local names are compared without their prefixes, so x beside r:x declines as well.
            for (const Attribute& other : m_attributes)
                if (other.name == localName)
                    decline(); // a repeated attribute is the parser's error to report
            m_attributes.push_back({localName, prefix, value});
        }
        q = ve + 1;
    }
    // A prefixed attribute needs a declared prefix (the element's own declarations count).
    for (const Attribute& at : m_attributes)
        if (!at.prefix.empty() &&
            std::find(m_prefixes.begin(), m_prefixes.end(), at.prefix) == m_prefixes.end())
            decline();
    const std::string_view element(n, std::size_t(ne - n));
    m_open.emplace_back(element);
    m_handler.start(element, m_attributes);
    // A self-closing tag sends both events, so the handler sees <c/> and <c></c> alike.
    if (empty) {
        m_handler.end(m_open.back());
        m_open.pop_back();
        if (m_open.empty())
            m_rootClosed = true;
    }
    return q;
}

void PlainXmlScanner::text(const char* p, const char* end) {
    const std::string_view s(p, std::size_t(end - p));
    if (m_open.empty()) {
        // Outside the root only blanks, which the parser does not report.
        for (const char c : s)
            if (c != ' ' && c != '\t' && c != '\n')
                decline();
        return;
    }
    checkChars(s, false);
    // XML does not allow "]]>" in character data, and checkChars() lets these three characters
    // through.
    if (s.find("]]>") != std::string_view::npos)
        decline();
    m_handler.text(s);
}
