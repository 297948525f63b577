/*
 * Walks the document once without ever moving back and stops at the first start tag that passes
 * the attribute bound. Units works out the width and byte order of the code units from the first
 * four bytes and hands them out as numbers, so Scanner compares plain characters whatever the
 * encoding. Scanner's loop looks for '<', picks a skipping routine by what follows, and counts
 * attributes only in start tags. Position and line number advance together in take(), so every
 * routine has to consume input through it.
 */
#include "source/readers/xml/XmlTagScan.h"

#include <cstdint>

namespace {

// The document as a sequence of code units; markup characters are ASCII in every
// encoding family read here, and no unit of a multi-unit character equals one of them.
class Units {
public:
    explicit Units(const QByteArray& bytes) : m_data(bytes.constData()), m_bytes(bytes.size()) {
        // Filler for input shorter than four bytes. With zeros instead, a lone '<' would read as
        // 0x3C000000 and pass for little-endian UTF-32.
        const auto at = [&](qsizetype i) {
            return i < m_bytes ? std::uint8_t(m_data[i]) : std::uint8_t(0xA5);
        };
        const std::uint32_t head = std::uint32_t(at(0)) << 24 | std::uint32_t(at(1)) << 16 |
                                   std::uint32_t(at(2)) << 8 | at(3);
        // The four-byte patterns come first because the little-endian UTF-32 mark FF FE 00 00
        // begins with the UTF-16 mark FF FE.
        if (head == 0x0000FEFF || head == 0x0000003C) {
            m_width = 4;
        } else if (head == 0xFFFE0000 || head == 0x3C000000) {
            m_width = 4;
            m_littleEndian = true;
        } else if ((head >> 16) == 0xFEFF || head == 0x003C003F) {
            m_width = 2;
        } else if ((head >> 16) == 0xFFFE || head == 0x3C003F00) {
            m_width = 2;
            m_littleEndian = true;
        }
        // Bytes that do not fill a last unit are left out: 7 bytes of width 2 give 3 units.
        m_size = m_bytes / m_width;
    }

    qsizetype size() const { return m_size; }

    std::uint32_t operator[](qsizetype i) const {
        // Reading past the end gives 0, which matches no markup character, so look-ahead needs no
        // bounds check of its own.
        if (i >= m_size)
            return 0;
        const auto* p = reinterpret_cast<const std::uint8_t*>(m_data) + i * m_width;
        std::uint32_t u = 0;
        for (int k = 0; k < m_width; ++k)
            u |= std::uint32_t(p[k]) << (8 * (m_littleEndian ? k : m_width - 1 - k));
        return u;
    }

private:
    // Borrowed, not copied: the byte array must outlive the scan.
    const char* m_data;
    qsizetype m_bytes;
    qsizetype m_size = 0;
    int m_width = 1;
    bool m_littleEndian = false;
};

class Scanner {
public:
    Scanner(const QByteArray& bytes, int maxAttributes)
        : m_units(bytes), m_maxAttributes(maxAttributes) {}

    std::optional<XmlTagScan::CrowdedTag> run() {
        while (m_pos < m_units.size()) {
            if (take() != '<')
                continue;
            // The '<' is already consumed. The longer openers must be tested before the bare "!",
            // which would also match comments and CDATA sections.
            if (startsWith("!--"))
                skipPast("-->");
            else if (startsWith("![CDATA["))
                skipPast("]]>");
            else if (startsWith("?"))
                skipPast("?>");
            else if (startsWith("!"))
                skipDeclaration();
            else if (startsWith("/"))
                skipPast(">");
            else if (startTagIsCrowded())
                return XmlTagScan::CrowdedTag{m_line};
        }
        return std::nullopt;
    }

private:
    // Reads one unit and keeps the line count as the parser does (CR LF, CR and LF each
    // end a line).
    std::uint32_t take() {
        const std::uint32_t u = m_units[m_pos++];
        if (u == '\n' || (u == '\r' && m_units[m_pos] != '\n'))
            ++m_line;
        return u;
    }

    bool startsWith(const char* s) const {
        for (qsizetype i = 0; s[i]; ++i)
            if (m_units[m_pos + i] != std::uint32_t(std::uint8_t(s[i])))
                return false;
        return true;
    }

    // Without a terminator this runs to the end of the input, which also ends the caller's loop.
    void skipPast(const char* end) {
        while (m_pos < m_units.size()) {
            if (startsWith(end)) {
                for (const char* p = end; *p; ++p)
                    take();
                return;
            }
            take();
        }
    }

    // <!DOCTYPE ...> with its internal subset, or another declaration: quoted literals,
    // comments and processing instructions inside it are skipped whole.
    void skipDeclaration() {
        // Open '[' brackets. In <!DOCTYPE r [<!ENTITY a "x">]> the first '>' comes at depth 1 and
        // is passed over; the second, at depth 0, ends the declaration.
        int depth = 0;
        while (m_pos < m_units.size()) {
            if (startsWith("<!--")) {
                skipPast("-->");
                continue;
            }
            if (startsWith("<?")) {
                skipPast("?>");
                continue;
            }
            const std::uint32_t u = take();
            if (u == '"' || u == '\'')
                skipPast(u == '"' ? "\"" : "'");
            else if (u == '[')
                ++depth;
            else if (u == ']')
                depth = depth > 0 ? depth - 1 : 0;
            else if (u == '>' && depth == 0)
                return;
        }
    }

    // Counts the '=' outside quoted values up to the tag's closing '>'.
    bool startTagIsCrowded() {
        // With a bound of 2 the third '=' returns true at once, so the line reported is that of
        // this '='. A value such as "x>y=z" is skipped whole and adds nothing.
        int attributes = 0;
        while (m_pos < m_units.size()) {
            const std::uint32_t u = take();
            if (u == '>')
                return false;
            if (u == '"' || u == '\'') {
                skipPast(u == '"' ? "\"" : "'");
            } else if (u == '=' && ++attributes > m_maxAttributes) {
                return true;
            }
        }
        return false;
    }

    Units m_units;
    int m_maxAttributes;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

namespace XmlTagScan {

std::optional<CrowdedTag> findCrowdedTag(const QByteArray& bytes, int maxAttributes) {
    return Scanner(bytes, maxAttributes).run();
}

} // namespace XmlTagScan
