#include "KordonixDB/Keys.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Dialect.h"
#include "KordonixDB/Guarded.h"
#include "KordonixDB/Statement.h"
#include "shell/Clock.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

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
    return {number, nullable(key.KeyComment), nullable(key.StartDate), nullable(key.EndDate),
            u"Ключ "_s + index, true};
}

bool SameKeyRow(const StoredKeyRow& a, const StoredKeyRow& b) {
    return a.number == b.number && a.comment == b.comment && a.start == b.start &&
           a.end == b.end && a.name == b.name && a.otherColumnsNull == b.otherColumnsNull;
}

bool AssignedEarlier(const KeyAssignmentRow& a, const KeyAssignmentRow& b) {
    if (a.modified != b.modified)
        return a.modified < b.modified;
    return a.id < b.id;
}

QDateTime AssignmentTime(const QString& text) {
    for (const QString& format :
         {u"yyyy-MM-dd hh:mm:ss"_s, u"yyyy-MM-dd hh:mm:ss.zzz"_s, u"yyyy-MM-ddThh:mm:ss.zzz"_s,
          u"yyyy-MM-ddThh:mm:ss"_s, u"yyyy-MM-dd"_s}) {
        const QDateTime t = QDateTime::fromString(text, format);
        if (t.isValid())
            return t;
    }
    return {};
}

std::optional<KeyWritten> AssignKeyDirect(Connection& c, const QString& employeeId,
                                          const TKeyData& key, bool reassign) {
    if (key.key.isEmpty() || employeeId.isEmpty() || !c.isOpen())
        return std::nullopt;
    const QString now = Clock::stampText();
    const QString number = NormalizeKeyNumber(key.key);
    if (number.isEmpty())
        return std::nullopt;
    const QString index = (key.KeyInd == u"1"_s || key.KeyInd == u"2"_s || key.KeyInd == u"3"_s)
                              ? key.KeyInd
                              : u"1"_s;
    return guarded(c, "AssignKeyDirect", std::optional<KeyWritten>(), [&] {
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
                    .text(u"KeyNumber"_s, number)
                    .open();
                done.heldBy = st.guidAt(0, u"EmployeeId"_s);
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
        done.assignment = {bracedId(assignmentId), bracedId(employeeId), number,
                           AssignmentTime(now),    0,                   index.toInt()};
        return std::optional<KeyWritten>(done);
    });
}

void UpdateKeyPeriod(Connection& c, const QString& keyNumber, const QString& start,
                     const QString& end, const QString& dateFormat) {
    if (!c.isOpen() || keyNumber.isEmpty())
        return;
    const QString s = NormalizeDate(start, dateFormat);
    const QString e = NormalizeDate(end, dateFormat);
    if (s.isEmpty() && e.isEmpty())
        return;
    QStringList sets;
    if (!s.isEmpty())
        sets << u"StartDate = :StartDate"_s;
    if (!e.isEmpty())
        sets << u"EndDate = :EndDate"_s;
    guarded(c, "UpdateKeyPeriod", [&] {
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
    if (st.open() != 1)
        return {};
    return st.guidAt(0, u"EmployeeId"_s);
}

} // namespace KordonixDB
