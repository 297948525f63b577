#include "KordonixDB/Keys.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Dialect.h"
#include "KordonixDB/Statement.h"
#include "shell/Clock.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

// The sign is read from the text, not from the parsed value. "-5" gives 4294967291, the unsigned
// 32-bit reading of the same bits, and 281474976710661 (2^48 + 5) gives "5".
QString NormalizeKeyNumber(const QString& text) {
    const auto v = ParseIntegerText(text);
    if (!v || *v == 0)
        return {};
    if (text.startsWith(u'-'))
        return QString::number(qint64(*v) + 4294967296LL);
    return QString::number(qint64(std::uint64_t(*v) & 0xFFFFFFFFFFFFull));
}

StoredKeyRow KeyRowOf(const QString& number, const TKeyData& key, const QString& index) {
    const auto nullable = [](const QString& t) {
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    return {number,
            nullable(key.KeyComment),
            nullable(key.StartDate),
            nullable(key.EndDate),
            u"Ключ "_s + index,
            true};
}

bool SameKeyRow(const StoredKeyRow& a, const StoredKeyRow& b) {
    return a.number == b.number && a.comment == b.comment && a.start == b.start && a.end == b.end &&
           a.name == b.name && a.otherColumnsNull == b.otherColumnsNull;
}

bool AssignedEarlier(const KeyAssignmentRow& a, const KeyAssignmentRow& b) {
    if (a.modified != b.modified)
        return a.modified < b.modified;
    const auto bare = [](const QString& id) {
        QStringView v(id);
        return v.startsWith(u'{') && v.endsWith(u'}') ? v.sliced(1, v.size() - 2) : v;
    };
    return QtPrivate::compareStrings(bare(a.id), bare(b.id), Qt::CaseInsensitive) < 0;
}

namespace {

constexpr qint64 kUnreadableTime = std::numeric_limits<qint64>::min();

qint64 timeKey(const QDate& date, qint64 msecsOfDay) {
    return date.toJulianDay() * 86400000 + msecsOfDay;
}

qint64 parseAssignmentTime(const QString& text);

} // namespace

qint64 AssignmentTime(const QString& text) {
    // A run stamps its writes with the same text for a second at a time.
    thread_local QString lastText;
    thread_local qint64 lastTime = 0;
    if (!lastText.isEmpty() && text == lastText)
        return lastTime;
    const qint64 time = parseAssignmentTime(text);
    lastText = text;
    lastTime = time;
    return time;
}

namespace {

qint64 parseAssignmentTime(const QString& text) {
    // Digits at fixed places: the stamps are read by the tens of thousands per run.
    const auto digits = [&text](qsizetype from, qsizetype count, int& out) {
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-' || !digits(0, 4, y) ||
        !digits(5, 2, mo) || !digits(8, 2, d))
        return kUnreadableTime;
    if (text.size() >= 19) {
        if ((text[10] != u' ' && text[10] != u'T') || text[13] != u':' || text[16] != u':' ||
            !digits(11, 2, h) || !digits(14, 2, mi) || !digits(17, 2, sec))
            return kUnreadableTime;
        if (text.size() >= 23 && text[19] == u'.' && !digits(20, 3, ms))
            return kUnreadableTime;
    }
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || sec > 59)
        return kUnreadableTime;
    return timeKey(date, ((h * 60 + mi) * 60 + sec) * 1000LL + ms);
}

} // namespace

qint64 AssignmentTime(const QDateTime& time) {
    return time.isValid() ? timeKey(time.date(), time.time().msecsSinceStartOfDay())
                          : kUnreadableTime;
}

WriteResult<std::optional<KeyWritten>> AssignKeyDirect(Connection& c, const QString& employeeId,
                                                       const TKeyData& key, bool reassign) {
    if (key.key.isEmpty() || employeeId.isEmpty() || !c.isOpen())
        return {std::nullopt};
    const QString now = Clock::stampText();
    const QString number = NormalizeKeyNumber(key.key);
    if (number.isEmpty())
        return {std::nullopt};
    const QString index = (key.KeyInd == u"1"_s || key.KeyInd == u"2"_s || key.KeyInd == u"3"_s)
                              ? key.KeyInd
                              : u"1"_s;
    return attempt(c, "AssignKeyDirect", std::optional<KeyWritten>(), [&] {
        KeyWritten done;
        Transaction tx(c);
        Statement st(c);
        // One query says whether the key is held in force and whether its row exists.
        st.sql(
              u"SELECT (SELECT COUNT(*) FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = :KeyNumber "
              "AND AssignmentModificationType = 0) AS InForce, "
              "(SELECT COUNT(*) FROM AcsKeys WHERE KeyNumber = :KeyNumber) AS Stored"_s)
            .text(u"KeyNumber"_s, number)
            .open();
        const bool inForce = st.integerAt(0, u"InForce"_s) > 0;
        const bool stored = st.integerAt(0, u"Stored"_s) > 0;
        if (inForce) {
            if (!reassign) {
                st.sql(u"SELECT EmployeeId FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = "
                       ":KeyNumber AND AssignmentModificationType = 0"_s)
                    .text(u"KeyNumber"_s, number);
                for (int i = 0, n = st.open(); i < n; ++i) {
                    const QString holder = st.guidAt(i, u"EmployeeId"_s);
                    if (done.heldBy.isEmpty() || holder < done.heldBy)
                        done.heldBy = holder;
                }
                return std::optional<KeyWritten>(done);
            }
            st.sql(u"DELETE FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = :KeyNumber"_s)
                .text(u"KeyNumber"_s, number)
                .execute();
            done.assignmentsDeleted = true;
        }
        if (stored)
            st.sql(u"DELETE FROM AcsKeys WHERE KeyNumber = :KeyNumber"_s)
                .text(u"KeyNumber"_s, number)
                .execute();
        st.sql(u"INSERT INTO AcsKeys VALUES (:KeyNumber, :KeyComment, :StartDate, :EndDate, NULL, "
               u"NULL, "
               "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, :KeyName, NULL)"_s)
            .text(u"KeyNumber"_s, number)
            .textOrNull(u"KeyComment"_s, key.KeyComment)
            .textOrNull(u"StartDate"_s, key.StartDate)
            .textOrNull(u"EndDate"_s, key.EndDate)
            .text(u"KeyName"_s, u"Ключ "_s + index)
            .execute();
        const QString assignmentId = newUnbracedId();
        st.sql(u"INSERT INTO AcsKey2EmployeeAssignment VALUES (:AssignmentId, :EmployeeId, "
               u":KeyNumber, "
               ":ModificationDateTime, 0, :IndexNumber)"_s)
            .guid(u"AssignmentId"_s, assignmentId)
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"KeyNumber"_s, number)
            .text(u"ModificationDateTime"_s, now)
            .integer(u"IndexNumber"_s, index.toInt())
            .execute();
        tx.commit();
        done.written = true;
        done.key = KeyRowOf(number, key, index);
        done.assignment = {assignmentId, bracedId(employeeId), number, AssignmentTime(now), 0,
                           index.toInt()};
        return std::optional<KeyWritten>(done);
    });
}

WriteResult<bool> UpdateKeyPeriod(Connection& c, const QString& keyNumber, const QString& start,
                                  const QString& end, const QString& dateFormat) {
    if (!c.isOpen() || keyNumber.isEmpty())
        return false;
    const QString s = NormalizeDate(start, dateFormat);
    const QString e = NormalizeDate(end, dateFormat);
    if (s.isEmpty() && e.isEmpty())
        return false;
    QStringList sets;
    if (!s.isEmpty())
        sets << u"StartDate = :StartDate"_s;
    if (!e.isEmpty())
        sets << u"EndDate = :EndDate"_s;
    return attempt(c, "UpdateKeyPeriod", [&] {
        Statement st(c);
        st.sql(u"UPDATE AcsKeys SET "_s + sets.join(u", "_s) + u" WHERE KeyNumber = :KeyNumber"_s)
            .text(u"KeyNumber"_s, keyNumber);
        if (!s.isEmpty())
            st.text(u"StartDate"_s, s);
        if (!e.isEmpty())
            st.text(u"EndDate"_s, e);
        st.execute();
    });
}

bool KeyEverAssigned(Connection& c, const QString& employeeId, const QString& keyNumber) {
    if (!c.isOpen() || employeeId.isEmpty() || keyNumber.isEmpty())
        return false;
    Statement st(c);
    st.sql(u"SELECT COUNT(*) AS N FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = :KeyNumber "
           u"AND EmployeeId = :EmployeeId"_s)
        .text(u"KeyNumber"_s, keyNumber)
        .guid(u"EmployeeId"_s, employeeId)
        .open();
    return st.integerAt(0, u"N"_s) > 0;
}

QString GetEmployeeKey(Connection& c, const QString& employeeId, const QString& index) {
    if (!c.isOpen() || employeeId.isEmpty() || index.isEmpty())
        return {};
    bool ok = false;
    const int slot = index.trimmed().toInt(&ok);
    if (!ok)
        return {};
    Statement st(c);
    st.sql(u"SELECT Employee._id, IsRemoved, AcsKey2EmployeeAssignment.AcsKeyId, "
           "AcsKey2EmployeeAssignment.IndexNumberOfAssignedKey FROM Employee LEFT OUTER JOIN "
           "AcsKey2EmployeeAssignment ON Employee._id = AcsKey2EmployeeAssignment.EmployeeId "
           "WHERE IsRemoved = 0 AND AcsKeyId <> '0' AND AcsKeyId IS NOT NULL "
           "AND AssignmentModificationType = 0 AND EmployeeId = :EmployeeId "
           "AND IndexNumberOfAssignedKey = :IndexNumber ORDER BY "
           "AcsKey2EmployeeAssignment.AssignmentModificationDateTime, "_s +
           c.dialect().guidOrder(u"AcsKey2EmployeeAssignment._id"_s))
        .guid(u"EmployeeId"_s, employeeId)
        .integer(u"IndexNumber"_s, slot);
    if (st.open() == 0)
        return {};
    return st.textAt(0, u"AcsKeyId"_s);
}

QString FindEmployeeByKey(Connection& c, const QString& keyNumber) {
    if (!c.isOpen() || keyNumber.isEmpty())
        return {};
    Statement st(c);
    st.sql(
          u"SELECT EmployeeId, AcsKeyId, AssignmentModificationType FROM AcsKey2EmployeeAssignment "
          "WHERE AssignmentModificationType = 0 AND AcsKeyId = :KeyNumber"_s)
        .text(u"KeyNumber"_s, keyNumber);
    // Several rows in force leave the holder ambiguous, so they count as no match rather than
    // picking the first.
    if (st.open() != 1)
        return {};
    return st.guidAt(0, u"EmployeeId"_s);
}

} // namespace KordonixDB
