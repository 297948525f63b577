#include "journal/JournalValues.h"

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

void putCount(QByteArray& out, quint64 n) {
    while (n >= 0x80) {
        out += char(quint8(n) | 0x80);
        n >>= 7;
    }
    out += char(n);
}

void putBytes(QByteArray& out, const char* data, qsizetype size) {
    putCount(out, quint64(size));
    out.append(data, size);
}

void putText(QByteArray& out, QStringView text) {
    // Most texts are ASCII: written a character at a time, without a buffer of their own.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        const QByteArray utf8 = text.toUtf8();
        putBytes(out, utf8.constData(), utf8.size());
        return;
    }
    putCount(out, quint64(text.size()));
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* d = out.data() + at;
    for (const QChar c : text)
        *d++ = char(c.unicode());
}

bool Reader::count(quint64& n) {
    n = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const quint8 b = quint8(*p++);
        n |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

bool Reader::bytes(QByteArray& out) {
    quint64 size = 0;
    if (!count(size) || size > quint64(end - p))
        return false;
    out = QByteArray(p, qsizetype(size));
    p += size;
    return true;
}

bool Reader::text(QString& out) {
    quint64 size = 0;
    if (!count(size) || size > quint64(end - p))
        return false;
    out = QString::fromUtf8(p, qsizetype(size));
    p += size;
    return true;
}

bool Reader::byte(quint8& b) {
    if (p >= end)
        return false;
    b = quint8(*p++);
    return true;
}

// A row's stored form: a mark and a version, the column count, then per column its name
// (UTF-8, one byte of length) and its value: a type byte (with kNull set for NULL of that
// type) and the value in the type's own form. Compact, since a run stores one per change.
namespace {

enum Tag : quint8 {
    kText = 1,
    kInt = 2,
    kInt64 = 3,
    kBool = 4,
    kBytes = 5,
    kDateTime = 6,
    kDouble = 7,
    kNull = 0x80,
};
constexpr char kMark = 'R';
constexpr quint8 kVersion = 1;

void putInt64(QByteArray& out, qint64 v) {
    for (int i = 0; i < 8; ++i)
        out += char(quint8(quint64(v) >> (8 * i)));
}

bool takeInt64(const char*& p, const char* end, qint64& v) {
    if (end - p < 8)
        return false;
    quint64 u = 0;
    for (int i = 0; i < 8; ++i)
        u |= quint64(quint8(p[i])) << (8 * i);
    p += 8;
    v = qint64(u);
    return true;
}

Tag tagOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
        return kInt;
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return kInt64;
    case QMetaType::Bool:
        return kBool;
    case QMetaType::QByteArray:
        return kBytes;
    case QMetaType::QDateTime:
        return kDateTime;
    case QMetaType::Double:
        return kDouble;
    default:
        return kText;
    }
}

QMetaType metaTypeOf(quint8 tag) {
    switch (tag) {
    case kInt:
        return QMetaType::fromType<int>();
    case kInt64:
        return QMetaType::fromType<qlonglong>();
    case kBool:
        return QMetaType::fromType<bool>();
    case kBytes:
        return QMetaType::fromType<QByteArray>();
    case kDateTime:
        return QMetaType::fromType<QDateTime>();
    case kDouble:
        return QMetaType::fromType<double>();
    default:
        return QMetaType::fromType<QString>();
    }
}

} // namespace

QByteArray encode(const RowValues& row) {
    QByteArray out;
    out.reserve(16 + row.size() * 24);
    encodeInto(out, row);
    return out;
}

void encodeInto(QByteArray& out, const RowValues& row) {
    out += kMark;
    out += char(kVersion);
    putCount(out, quint64(row.size()));
    for (const auto& [column, value] : row) {
        putText(out, column);
        const Tag tag = tagOf(value);
        if (value.isNull()) {
            out += char(tag | kNull);
            continue;
        }
        out += char(tag);
        switch (tag) {
        case kInt:
        case kInt64:
            putInt64(out, value.toLongLong());
            break;
        case kBool:
            out += char(value.toBool() ? 1 : 0);
            break;
        case kBytes: {
            const QByteArray bytes = value.toByteArray();
            putBytes(out, bytes.constData(), bytes.size());
            break;
        }
        case kDateTime:
            putText(out, value.toDateTime().toString(Qt::ISODateWithMs));
            break;
        case kDouble:
            putText(out, QString::number(value.toDouble(), 'g', 17));
            break;
        default:
            if (value.typeId() == QMetaType::QString)
                putText(out, *static_cast<const QString*>(value.constData()));
            else
                putText(out, value.toString());
            break;
        }
    }
}

RowValues decode(const QByteArray& bytes) {
    RowValues row;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    quint64 n = 0;
    if (end - p < 2 || p[0] != kMark || quint8(p[1]) != kVersion)
        return row;
    p += 2;
    Reader counts{p, end};
    if (!counts.count(n) || n > quint64(bytes.size()))
        return row;
    p = counts.p;
    row.reserve(qsizetype(n));
    const auto takeText = [&p, end](QByteArray& out) {
        Reader r{p, end};
        const bool ok = r.bytes(out);
        p = r.p;
        return ok;
    };
    for (quint64 i = 0; i < n; ++i) {
        Reader names{p, end};
        QString column;
        if (!names.text(column) || names.p >= end)
            return row;
        p = names.p;
        const quint8 tag = quint8(*p++);
        if (tag & kNull) {
            row.append({column, QVariant(metaTypeOf(tag & ~kNull))});
            continue;
        }
        QVariant value;
        QByteArray text;
        qint64 number = 0;
        switch (tag) {
        case kInt:
            if (!takeInt64(p, end, number))
                return row;
            value = QVariant(int(number));
            break;
        case kInt64:
            if (!takeInt64(p, end, number))
                return row;
            value = QVariant(qlonglong(number));
            break;
        case kBool:
            if (p >= end)
                return row;
            value = QVariant(*p++ != 0);
            break;
        case kBytes:
            if (!takeText(text))
                return row;
            value = QVariant(text);
            break;
        case kDateTime:
            if (!takeText(text))
                return row;
            value = QVariant(QDateTime::fromString(QString::fromUtf8(text), Qt::ISODateWithMs));
            break;
        case kDouble:
            if (!takeText(text))
                return row;
            value = QVariant(text.toDouble());
            break;
        case kText:
            if (!takeText(text))
                return row;
            value = QVariant(QString::fromUtf8(text));
            break;
        default:
            return row; // a form this program does not know
        }
        row.append({column, value});
    }
    return row;
}

namespace {

std::optional<QDateTime> asDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString t = v.toString();
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    for (const Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        QDateTime d = QDateTime::fromString(QString(t).replace(u' ', u'T'), f);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<double> asNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

QString displayed(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return u"(%1 байт)"_s.arg(v.toByteArray().size());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    return v.toString();
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    const auto na = asNumber(a), nb = asNumber(b);
    if (na && nb)
        return *na == *nb;
    if (na || nb) { // a number and a text: the text's number
        bool ok = false;
        const double other = (na ? b : a).toString().toDouble(&ok);
        return ok && other == (na ? *na : *nb);
    }
    const auto da = asDateTime(a), db = asDateTime(b);
    if (da && db)
        return std::llabs(da->msecsTo(*db)) <= 3;
    const QString ta = a.toString(), tb = b.toString();
    // Ids: the servers and the service differ in letter case and in braces.
    const auto id = [](const QString& t) {
        return t.size() == 38 && t.startsWith(u'{') && t.endsWith(u'}')
                   ? QStringView(t).sliced(1, 36)
                   : QStringView(t);
    };
    const QStringView ia = id(ta), ib = id(tb);
    if (ia.size() == 36 && ib.size() == 36 && ia[8] == u'-' && ib[8] == u'-')
        return ia.compare(ib, Qt::CaseInsensitive) == 0;
    return ta == tb;
}

} // namespace Journal
