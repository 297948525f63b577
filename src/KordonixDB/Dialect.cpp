#include "KordonixDB/Dialect.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// The upper case of an ASCII text written to `out` (room for n), in a loop without a call
// in it; false, with nothing written, when the text is not ASCII. Ids are ASCII.
bool upperAscii(const char16_t* in, qsizetype n, char16_t* out) {
    char16_t high = 0;
    for (qsizetype i = 0; i < n; ++i)
        high |= in[i];
    if (high >= 0x80)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char16_t(in[i] - (char16_t(in[i] - u'a') < 26 ? 32 : 0));
    return true;
}

} // namespace

QString Dialect::top(int n) const {
    return m_kind == Kind::SqlServer ? u"TOP %1 "_s.arg(n) : QString();
}

QString Dialect::limit(int n) const {
    return m_kind == Kind::Sqlite ? u" LIMIT %1"_s.arg(n) : QString();
}

QString Dialect::truncate(const QString& table) const {
    return m_kind == Kind::SqlServer ? u"TRUNCATE TABLE "_s + table : u"DELETE FROM "_s + table;
}

QString Dialect::concat(const QStringList& parts) const {
    return parts.join(m_kind == Kind::SqlServer ? u" + "_s : u" || "_s);
}

QString Dialect::lockedRead() const {
    return m_kind == Kind::Sqlite ? QString() : u" WITH (UPDLOCK, HOLDLOCK)"_s;
}

QString Dialect::guidOrder(const QString& column) const {
    // Hyphens stand at the same places in every id and digits sort before letters in any
    // collation, so the text sorts as the sandbox's.
    return m_kind == Kind::Sqlite ? column : u"CONVERT(nvarchar(36), "_s + column + u')';
}

QString Dialect::guidParameter(const QString& id) const {
    if (m_kind != Kind::Sqlite)
        return id.trimmed();
    // As unbracedId(id).toUpper(), without a copy for an id already in the stored form:
    // every statement binds a few.
    QStringView t = QStringView(id).trimmed();
    if (t.startsWith(u'{'))
        t = t.sliced(1);
    if (t.endsWith(u'}'))
        t.chop(1);
    if (t.size() == id.size() &&
        std::none_of(t.begin(), t.end(), [](QChar c) { return c.isLower(); }))
        return id;
    // One allocation for an id; other text by the full rules.
    if (!t.isEmpty()) {
        QString upper(t.size(), Qt::Uninitialized);
        if (upperAscii(t.utf16(), t.size(), reinterpret_cast<char16_t*>(upper.data())))
            return upper;
    }
    return t.toString().toUpper();
}

QString unbracedId(const QString& id) {
    QString t = id.trimmed();
    if (t.startsWith(u'{'))
        t.remove(0, 1);
    if (t.endsWith(u'}'))
        t.chop(1);
    return t;
}

QString bracedId(const QString& id) {
    // Most ids arrive braced upper case already: handed on without a copy.
    if (id.size() == 38 && id.front() == u'{' && id.back() == u'}' &&
        std::none_of(id.cbegin(), id.cend(), [](QChar c) { return c.isLower(); }))
        return id;
    // One allocation for the common rest: an id read without braces.
    QStringView t = QStringView(id).trimmed();
    if (t.startsWith(u'{'))
        t = t.sliced(1);
    if (t.endsWith(u'}'))
        t.chop(1);
    if (t.isEmpty())
        return {};
    QString braced;
    braced.reserve(t.size() + 2);
    appendBracedUpper(braced, t);
    return braced;
}

void appendBracedUpper(QString& out, QStringView id) {
    // Written in place: a run builds one of these for every id it reads.
    const qsizetype at = out.size();
    out.resize(at + id.size() + 2);
    QChar* p = out.data() + at;
    *p++ = u'{';
    if (upperAscii(id.utf16(), id.size(), reinterpret_cast<char16_t*>(p))) {
        p += id.size();
    } else {
        for (const QChar c : id) {
            const char16_t u = c.unicode();
            *p++ = u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : u < 0x80 ? c : c.toUpper();
        }
    }
    *p = u'}';
}

namespace {

// A random (version 4) id in upper case. The bits come from the process's generator, which
// is seeded from the system once: the system source reads the processor's random
// instruction for every id, which costs microseconds on some machines, and a new row takes
// several ids.
QString newId(bool braces) {
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    std::uint64_t hi = (std::uint64_t(words[0]) << 32) | words[1];
    std::uint64_t lo = (std::uint64_t(words[2]) << 32) | words[3];
    hi = (hi & ~0xF000ull) | 0x4000ull;             // version 4
    lo = (lo & ~(0xC0ull << 56)) | (0x80ull << 56); // the RFC 4122 variant
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString s(braces ? 38 : 36, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const auto put = [&out](std::uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            *out++ = kDigits[(v >> (4 * i)) & 0xF];
    };
    if (braces)
        *out++ = u'{';
    put(hi >> 32, 8);
    *out++ = u'-';
    put(hi >> 16, 4);
    *out++ = u'-';
    put(hi, 4);
    *out++ = u'-';
    put(lo >> 48, 4);
    *out++ = u'-';
    put(lo, 12);
    if (braces)
        *out++ = u'}';
    return s;
}

} // namespace

QString newBracedId() {
    return newId(true);
}

QString newUnbracedId() {
    return newId(false);
}

} // namespace KordonixDB
