#include "source/readers/csv/CsvReader.h"

#include "shell/CodePage.h"
#include "source/WorkingTable.h"
#include "source/readers/ColumnLimit.h"
#include "source/readers/FileBytes.h"
#include "source/readers/ReaderError.h"
#include "source/readers/TextDecoding.h"
#include "source/readers/TextScan.h"
#include "source/readers/csv/CsvDelimiter.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// The file is split into lines and fields where it lies, as bytes for UTF-8 and code-page
// files (every character the rules look at is ASCII there), and only the values are decoded,
// straight into the table's storage. Files with a byte-order mark are decoded whole first.
namespace {

constexpr int kRowStep = 1000;
// Readable bytes kept behind a window so that a value near its end can be loaded 16 at a time.
constexpr std::size_t kReadPad = 32;

using Byte = TextScan::Byte;

template <typename Char> const Char* find(const Char* b, const Char* e, Char c) {
    if constexpr (sizeof(Char) == 1) {
        const void* p = std::memchr(b, c, std::size_t(e - b));
        return p ? static_cast<const Char*>(p) : e;
    } else {
        const qsizetype i = QStringView(b, e - b).indexOf(QChar(c));
        return i < 0 ? e : b + i;
    }
}

// The first CR or LF in [p, end); `quotes` takes the parity of the double quotes before it.
template <typename Char> const Char* lineEnd(const Char* p, const Char* end, unsigned& quotes) {
    if constexpr (sizeof(Char) == 1) {
        return TextScan::lineEnd(p, end, quotes);
    } else {
        for (; p < end; ++p) {
            if (*p == '\n' || *p == '\r')
                return p;
            quotes ^= *p == '"';
        }
        return end;
    }
}

enum class Next { Line, More, End };

// The lines of the text after joining: a line with an odd number of double quotes takes
// the following lines, with CR LF between them, until the quotes pair up. The text may be
// a window of a longer input: unless it is the final one, a line is only given out once
// its break (and the LF after a CR) is inside the window.
template <typename Char> class JoinedLines {
public:
    JoinedLines(const Char* begin, const Char* end, bool final) { window(begin, end, final, end); }

    // `readable`: how far past `end` the memory of the window may be read (not used as text).
    void window(const Char* begin, const Char* end, bool final, const Char* readable) {
        m_pos = begin;
        m_end = end;
        m_final = final;
        m_readable = readable;
    }
    // Where the next line starts.
    const Char* position() const { return m_pos; }
    // How far the memory of the last line given out may be read.
    const Char* readable() const { return m_lastReadable; }

    // The next line; it lies in the text or in a buffer that the next call reuses. More
    // when the window ends before the line does (the position is left at its start).
    Next next(const Char*& b, const Char*& e) {
        const Char* const start = m_pos;
        if (m_pos >= m_end)
            return m_final ? Next::End : Next::More;
        unsigned quotes = 0; // parity
        if (!rawLine(b, e, quotes))
            return more(start);
        m_lastReadable = m_readable;
        if (quotes % 2 == 0)
            return Next::Line;
        m_joined.assign(b, e);
        while (quotes % 2 != 0) {
            if (m_pos >= m_end) {
                if (!m_final)
                    return more(start);
                break;
            }
            unsigned extra = 0;
            const Char *fb, *fe;
            if (!rawLine(fb, fe, extra))
                return more(start);
            m_joined.push_back(Char('\r'));
            m_joined.push_back(Char('\n'));
            m_joined.insert(m_joined.end(), fb, fe);
            quotes ^= extra;
        }
        const std::size_t size = m_joined.size();
        m_joined.resize(size + kReadPad);
        b = m_joined.data();
        e = b + size;
        m_lastReadable = b + m_joined.size();
        return Next::Line;
    }

private:
    Next more(const Char* start) {
        m_pos = start;
        return Next::More;
    }

    // Splits at CR LF, lone CR and lone LF; a break at the very end adds no line. False
    // when the window may cut the line or its break.
    bool rawLine(const Char*& b, const Char*& e, unsigned& quotes) {
        b = m_pos;
        e = lineEnd(m_pos, m_end, quotes);
        if (!m_final && (e == m_end || (*e == '\r' && e + 1 == m_end)))
            return false;
        m_pos = e + 1;
        if (e < m_end && *e == '\r' && m_pos < m_end && *m_pos == '\n')
            ++m_pos;
        return true;
    }

    const Char* m_pos = nullptr;
    const Char* m_end = nullptr;
    const Char* m_readable = nullptr;
    const Char* m_lastReadable = nullptr;
    bool m_final = true;
    std::vector<Char> m_joined;
};

enum class Encoding { Utf8, CodePage, Utf16 };

// windows-1251 as a table, when every byte maps to one UTF-16 unit.
const std::optional<std::array<char16_t, 256>>& codePageTable() {
    static const std::optional<std::array<char16_t, 256>> table =
        []() -> std::optional<std::array<char16_t, 256>> {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = CodePage::decode(all);
        if (text.size() != 256)
            return std::nullopt;
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            t[std::size_t(i)] = text[i].unicode();
            // Lines and fields are found in the bytes: ASCII must stay itself and nothing
            // else may become ASCII.
            const char16_t c = t[std::size_t(i)];
            if (i < 0x80 ? c != char16_t(i) : c < 0x80)
                return std::nullopt;
        }
        return t;
    }();
    return table;
}

// Decodes values into UTF-16; a vertical tab becomes CR LF. Strict for UTF-8: a value that
// is not valid UTF-8 stops the reading, which then starts again in the code page.
template <typename Char> class Decoder {
public:
    Decoder(Encoding encoding, const char16_t* table) : m_encoding(encoding), m_table(table) {}

    // Memory up to `readable` (at or after e) may be loaded.
    bool put(const Char* p, const Char* e, const Char* readable, char16_t*& o) const {
        Q_UNUSED(readable);
        if constexpr (sizeof(Char) == 2) {
            for (; p < e; ++p) {
                if (*p == u'\v') {
                    *o++ = u'\r';
                    *o++ = u'\n';
                } else {
                    *o++ = *p;
                }
            }
            return true;
        } else if (m_encoding == Encoding::CodePage) {
            for (; p < e; ++p) {
                if (*p == '\v') {
                    *o++ = u'\r';
                    *o++ = u'\n';
                } else {
                    *o++ = m_table[*p];
                }
            }
            return true;
        } else {
            return TextScan::decodeUtf8(p, e, readable, o);
        }
    }

    // Bytes that are dropped must still be valid for the file to be UTF-8.
    bool check(const Char* p, const Char* e) const {
        if constexpr (sizeof(Char) == 1) {
            if (m_encoding == Encoding::Utf8)
                return TextDecoding::checkUtf8(QByteArrayView(p, e - p)) !=
                       TextDecoding::Utf8Check::NotUtf8;
        }
        Q_UNUSED(p);
        Q_UNUSED(e);
        return true;
    }

private:
    Encoding m_encoding;
    const char16_t* m_table;
};

// Splits one line into fields and decodes them as one table row into `out`.
template <typename Char> class RowBuilder {
public:
    RowBuilder(std::optional<char16_t> delimiter, const Decoder<Char>& decoder)
        : m_delimiter(delimiter), m_decoder(decoder) {}

    // False when a value cannot be decoded.
    // Memory up to `readable` (at or after e) may be loaded.
    bool split(const Char* b, const Char* e, const Char* readable, char16_t* out) {
        m_readable = readable;
        m_out = m_begin = out;
        m_cells.clear();
        m_ok = true;
        if (!m_delimiter) {
            lastField(b, e);
            return m_ok;
        }
        const Char d = Char(*m_delimiter);
        const Char* rest = b;
        for (;;) {
            const Char* next = find(rest, e, d);
            if (next == e) {
                lastField(rest, e);
                return m_ok;
            }
            if (*rest == ' ')
                rest = dropLeadingBlanks(rest, e);
            if (*rest == '"') {
                const Char* inner = rest + 1;
                const Char* close = closingQuote(inner, e);
                if (close) {
                    // Text after the closing quote joins the value, as spreadsheets read
                    // it; the blanks before the delimiter do not.
                    const Char* after = close + 1;
                    next = find(after, e, d);
                    const Char* tail = next;
                    while (tail > after && tail[-1] == ' ')
                        --tail;
                    const Char* last = putCollapsed(inner, close);
                    m_ok = m_ok && m_decoder.put(last, close, m_readable, m_out);
                    add(after, tail);
                } else {
                    next = find(inner, e, d);
                    m_ok = m_ok && m_decoder.check(inner, next);
                    add(inner, inner);
                }
                rest = next == e ? e : next + 1;
            } else {
                add(rest, next);
                rest = next + 1;
            }
            if (!m_ok)
                return false;
        }
    }

    std::size_t chars() const { return std::size_t(m_out - m_begin); }
    const std::vector<WorkingTable::CellSpan>& cells() const { return m_cells; }

private:
    static const Char* dropLeadingBlanks(const Char* b, const Char* e) {
        while (e - b > 1 && *b == ' ')
            ++b;
        return b;
    }

    // In the text after an opening quote: the last quote of the first run of an odd number
    // of quotes that something follows, or a quote that ends the text; null when none.
    static const Char* closingQuote(const Char* b, const Char* e) {
        const Char* i = b;
        while ((i = find(i, e, Char('"'))) != e) {
            const Char* j = i;
            while (j < e && *j == '"')
                ++j;
            if (j == e || (j - i) % 2 == 1)
                return j - 1;
            i = j;
        }
        return nullptr;
    }

    void lastField(const Char* b, const Char* e) {
        if (b == e)
            return; // a trailing delimiter or an empty line writes no cell
        b = dropLeadingBlanks(b, e);
        if (*b == '"') {
            ++b;
            if (b < e && e[-1] == '"')
                --e;
            addCollapsed(b, e);
        } else {
            add(b, e);
        }
    }

    // A quoted value: every pair of double quotes stands for one.
    void addCollapsed(const Char* b, const Char* e) { add(putCollapsed(b, e), e); }

    // Writes [b, e) collapsed up to its last segment, which it returns for the caller.
    const Char* putCollapsed(const Char* b, const Char* e) {
        const Char* segment = b;
        for (const Char* p = b; (p = find(p, e, Char('"'))) != e;) {
            if (p + 1 < e && p[1] == '"') {
                m_ok = m_ok && m_decoder.put(segment, p + 1, m_readable, m_out);
                segment = p = p + 2;
            } else {
                ++p;
            }
        }
        return segment;
    }

    void add(const Char* b, const Char* e) {
        m_ok = m_ok && m_decoder.put(b, e, m_readable, m_out);
        m_cells.push_back({quint32(m_cells.size()), quint32(m_out - m_begin)});
    }

    std::optional<char16_t> m_delimiter;
    const Decoder<Char>& m_decoder;
    char16_t* m_out = nullptr;
    char16_t* m_begin = nullptr;
    const Char* m_readable = nullptr;
    bool m_ok = true;
    std::vector<WorkingTable::CellSpan> m_cells;
};

template <typename Char> QString lineText(const Char* b, const Char* e) {
    if constexpr (sizeof(Char) == 1)
        return QString::fromLatin1(reinterpret_cast<const char*>(b),
                                   e - b); // the rules count ASCII only
    else
        return QString(reinterpret_cast<const QChar*>(b), e - b);
}

// The delimiter from the first two lines; More when the window holds too little to tell.
template <typename Char>
Next detectDelimiter(const Char* begin, const Char* end, bool final,
                     std::optional<char16_t>& delimiter) {
    JoinedLines<Char> probe(begin, end, final);
    const Char *b, *e;
    const Next first = probe.next(b, e);
    if (first == Next::More)
        return Next::More;
    if (first == Next::End)
        throw ReaderError(u"File is empty"_s);
    const QString firstLine = lineText(b, e);
    const Next second = probe.next(b, e);
    if (second == Next::More)
        return Next::More;
    const QString secondLine = second == Next::Line ? lineText(b, e) : QString();
    delimiter = CsvDelimiter::detect(firstLine, secondLine);
    return Next::Line;
}

// Writes lines into the table as their windows of the input arrive.
template <typename Char> class LineReader {
public:
    LineReader(std::optional<char16_t> delimiter, const Decoder<Char>& decoder, WorkingTable& table)
        : m_lines(nullptr, nullptr, false), m_builder(delimiter, decoder), m_table(table) {}

    // Reads the whole lines of [begin, end) and returns where the rest starts; null when a
    // value is not valid in the encoding.
    const Char* feed(const Char* begin, const Char* end, bool final, const Char* readable) {
        m_lines.window(begin, end, final, readable);
        const Char *b, *e;
        Next n;
        while ((n = m_lines.next(b, e)) == Next::Line) {
            if (m_row >= m_table.rowCount())
                m_table.setRowCount(m_table.rowCount() + kRowStep);
            // A unit of input gives at most one unit of text, a vertical tab two.
            char16_t* out = m_table.rowBuffer(2 * std::size_t(e - b));
            if (!m_builder.split(b, e, m_lines.readable(), out))
                return nullptr;
            const int fields = int(m_builder.cells().size());
            if (fields > m_table.columnCount()) {
                ColumnLimit::check(fields);
                m_table.setColumnCount(fields);
            }
            m_table.setRow(m_row, QStringView(out, qsizetype(m_builder.chars())),
                           m_builder.cells());
            ++m_row;
        }
        if (n == Next::End)
            m_table.setRowCount(m_row);
        return m_lines.position();
    }

private:
    JoinedLines<Char> m_lines;
    RowBuilder<Char> m_builder;
    WorkingTable& m_table;
    int m_row = 0;
};

// Reads all lines into the table; false when a value is not valid in the encoding.
template <typename Char>
bool readLines(const Char* begin, const Char* end, const Decoder<Char>& decoder,
               WorkingTable& table) {
    std::optional<char16_t> delimiter;
    detectDelimiter(begin, end, true, delimiter);
    return LineReader<Char>(delimiter, decoder, table).feed(begin, end, true, end) != nullptr;
}

// The input read window by window through one buffer, so that a large file takes no
// memory of its size.
class Chunks {
public:
    Chunks(QIODevice& device, qsizetype chunk)
        : m_device(device), m_size(std::max<qsizetype>(chunk, 4)),
          m_buffer(std::size_t(m_size) + kReadPad) {}

    const Byte* begin() const { return m_buffer.data(); }
    const Byte* end() const { return m_buffer.data() + m_have; }
    // The buffer behind end() may be read (padding included).
    const Byte* readable() const { return m_buffer.data() + m_buffer.size(); }
    bool final() const { return m_eof; }

    // Keeps [from, end()) and fills the buffer up behind it; a kept part of half the
    // buffer or more doubles the buffer, so a long line is scanned a bounded number of times.
    void refill(const Byte* from) {
        const qsizetype keep = end() - from;
        if (keep > 0 && from != begin())
            std::memmove(m_buffer.data(), from, std::size_t(keep));
        m_have = keep;
        if (keep > 0 && keep >= m_size / 2) {
            m_size *= 2;
            m_buffer.resize(std::size_t(m_size) + kReadPad);
        }
        while (!m_eof && m_have < m_size) {
            const qint64 got =
                m_device.read(reinterpret_cast<char*>(m_buffer.data()) + m_have, m_size - m_have);
            if (got < 0)
                throw ReaderError(u"Cannot read file"_s);
            if (got == 0)
                m_eof = true;
            m_have += qsizetype(got);
        }
    }
    // Back to the start of the input.
    void rewind() {
        if (!m_device.seek(0))
            throw ReaderError(u"Cannot read file"_s);
        m_have = 0;
        m_eof = false;
        refill(begin());
    }

private:
    QIODevice& m_device;
    qsizetype m_size;
    std::vector<Byte> m_buffer;
    qsizetype m_have = 0;
    bool m_eof = false;
};

// Reads the input in the encoding through its windows; false on a value not valid in it.
bool readChunks(Chunks& in, const Decoder<Byte>& decoder, WorkingTable& table) {
    std::optional<char16_t> delimiter;
    while (detectDelimiter(in.begin(), in.end(), in.final(), delimiter) == Next::More)
        in.refill(in.begin());
    LineReader<Byte> reader(delimiter, decoder, table);
    for (;;) {
        const Byte* rest = reader.feed(in.begin(), in.end(), in.final(), in.readable());
        if (!rest)
            return false;
        if (in.final())
            return true;
        in.refill(rest);
    }
}

} // namespace

namespace CsvReader {

void load(const QString& path, WorkingTable& table) {
    // POSIX files carry no share modes; on Windows the whole-file read sets them.
#ifdef Q_OS_WIN
    const std::optional<QByteArray> bytes = FileBytes::read(path);
    if (!bytes)
        throw ReaderError(u"Cannot open file "_s + path);
    loadBytes(*bytes, table);
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ReaderError(u"Cannot open file "_s + path);
    loadDevice(file, table);
#endif
}

void loadDevice(QIODevice& device, WorkingTable& table, qsizetype chunk) {
    const QByteArray head = device.read(TextDecoding::kSniffBytes + 1);
    if (head.isEmpty())
        return;
    const auto& cp = codePageTable();
    const TextDecoding::Sniffed sniffed = TextDecoding::sniff(head);
    if (!cp || TextDecoding::markLength(sniffed) > 0) {
        loadBytes(head + device.readAll(), table);
        return;
    }
    Chunks in(device, chunk);
    in.rewind();
    if (sniffed == TextDecoding::Sniffed::MaybeUtf8) {
        const int columns = table.columnCount(), rows = table.rowCount();
        if (readChunks(in, Decoder<Byte>(Encoding::Utf8, nullptr), table))
            return;
        table.setColumnCount(columns);
        table.setRowCount(rows);
        in.rewind();
    }
    readChunks(in, Decoder<Byte>(Encoding::CodePage, cp->data()), table);
}

void loadBytes(QByteArray bytes, WorkingTable& table) {
    if (bytes.isEmpty())
        return;
    const TextDecoding::Sniffed sniffed = TextDecoding::sniff(bytes);
    const auto& cp = codePageTable();
    if (TextDecoding::markLength(sniffed) > 0 || !cp) {
        // Decoded whole first: a byte-order mark, or a code page that is not one unit a byte.
        const QString text = TextDecoding::markLength(sniffed) > 0 ? TextDecoding::decode(bytes)
                                                                   : CodePage::decode(bytes);
        bytes = QByteArray();
        const auto* b = reinterpret_cast<const char16_t*>(text.utf16());
        readLines(b, b + text.size(), Decoder<char16_t>(Encoding::Utf16, nullptr), table);
        return;
    }
    // Valid UTF-8 with non-ASCII text is read as UTF-8, anything else in the code page
    // (the same for ASCII); a fault after the sniffed head starts the reading again.
    const auto* b = reinterpret_cast<const Byte*>(bytes.constData());
    const Byte* const e = b + bytes.size();
    if (sniffed == TextDecoding::Sniffed::MaybeUtf8) {
        const int columns = table.columnCount(), rows = table.rowCount();
        if (readLines(b, e, Decoder<Byte>(Encoding::Utf8, nullptr), table))
            return;
        table.setColumnCount(columns);
        table.setRowCount(rows);
    }
    readLines(b, e, Decoder<Byte>(Encoding::CodePage, cp->data()), table);
}

} // namespace CsvReader
