#include "journal/JournalValues.h"

#include <QDataStream>
#include <QIODevice>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

QByteArray encode(const RowValues& row) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(row.size());
    for (const auto& [column, value] : row)
        out << column << value;
    return bytes;
}

RowValues decode(const QByteArray& bytes) {
    RowValues row;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 n = 0;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        QString column;
        QVariant value;
        in >> column >> value;
        if (in.status() == QDataStream::Ok)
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
