#include "PerRowAnswers.h"

#include "KordonixDB/Connection.h"
#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace {

DB::StoredText nullable(const DB::Statement& st, int i, const QString& column) {
    return st.isNullAt(i, column) ? std::nullopt : DB::StoredText(st.textAt(i, column));
}

} // namespace

QList<DB::EmployeeEntry> PerRowAnswers::employeesWithNumber(const QString& number) const {
    QList<DB::EmployeeEntry> found;
    if (number.isEmpty())
        return found;
    DB::Statement st(m_c);
    const int n = st.sql(u"SELECT * FROM EMPLOYEE WHERE TableNumber = :TableNumber AND "
                         "IsRemoved = 0"_s)
                      .text(u"TableNumber"_s, number)
                      .open();
    for (int i = 0; i < n; ++i)
        found.append({st.guidAt(i, u"_id"_s), nullable(st, i, u"FirstName"_s),
                      nullable(st, i, u"SecondName"_s), nullable(st, i, u"LastName"_s),
                      nullable(st, i, u"Comment"_s), st.guidAt(i, u"EmployeePositionID"_s),
                      st.guidAt(i, u"EmployeeGroupID"_s), st.textAt(i, u"RegistrationAddress"_s)});
    return found;
}

QList<DB::KeyAssignmentRow> PerRowAnswers::assignmentsOfKey(const QString& number) const {
    QList<DB::KeyAssignmentRow> rows;
    DB::Statement st(m_c);
    const int n = st.sql(u"SELECT * FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = :AcsKeyId"_s)
                      .text(u"AcsKeyId"_s, number)
                      .open();
    for (int i = 0; i < n; ++i)
        rows.append({st.textAt(i, u"_id"_s), st.guidAt(i, u"EmployeeId"_s),
                     st.textAt(i, u"AcsKeyId"_s),
                     DB::AssignmentTime(st.textAt(i, u"AssignmentModificationDateTime"_s)),
                     int(st.integerAt(i, u"AssignmentModificationType"_s)),
                     int(st.integerAt(i, u"IndexNumberOfAssignedKey"_s))});
    return rows;
}

std::optional<DB::StoredKeyRow> PerRowAnswers::storedKey(const QString& number) const {
    if (number.isEmpty())
        return std::nullopt;
    DB::Statement st(m_c);
    if (st.sql(u"SELECT * FROM AcsKeys WHERE KeyNumber = :KeyNumber"_s)
            .text(u"KeyNumber"_s, number)
            .open() == 0)
        return std::nullopt;
    // By position: 2 the comment, 3 and 4 the period, 15 the name, the rest NULL.
    const QStringList columns = st.columnNames();
    DB::StoredKeyRow row{st.textAt(0, columns[0]),    nullable(st, 0, columns[1]),
                         nullable(st, 0, columns[2]), nullable(st, 0, columns[3]),
                         st.textAt(0, columns[14]),   true};
    for (int k = 4; k < columns.size(); ++k)
        if (k != 14 && !st.isNullAt(0, columns[k]))
            row.otherColumnsNull = false;
    return row;
}

QString PerRowAnswers::keyOf(const QString& employeeId, int slot) const {
    DB::Statement st(m_c);
    const int n =
        st.sql(u"SELECT a.AcsKeyId FROM EMPLOYEE e LEFT OUTER JOIN AcsKey2EmployeeAssignment a "
               "ON e._id = a.EmployeeId WHERE e.IsRemoved = 0 AND a.AcsKeyId <> '0' AND "
               "a.AcsKeyId IS NOT NULL AND a.AssignmentModificationType = 0 AND a.EmployeeId = "
               ":EmployeeId AND a.IndexNumberOfAssignedKey = :Slot ORDER BY "
               "a.AssignmentModificationDateTime, a._id"_s)
            .guid(u"EmployeeId"_s, employeeId)
            .integer(u"Slot"_s, slot)
            .open();
    return n == 0 ? QString() : st.textAt(0, u"AcsKeyId"_s);
}

std::optional<bool> PerRowAnswers::hasLink(Link kind, const QString& employeeId,
                                           const QString& targetId) const {
    const QString table =
        kind == Link::WorkSchedule ? u"EmployeeWorkSchedule"_s : u"EmployeeAcsAccessLevel"_s;
    const QStringList columns = m_c.linkColumns(table);
    if (columns.size() < 3)
        return std::nullopt;
    DB::Statement st(m_c);
    return st.sql(u"SELECT * FROM "_s + table + u" WHERE "_s + columns[1] +
                  u" = :EmployeeId AND "_s + columns[2] + u" = :TargetId"_s)
               .guid(u"EmployeeId"_s, employeeId)
               .guid(u"TargetId"_s, targetId)
               .open() > 0;
}
