#include "KordonixDB/AnalysisQueries.h"

#include "KordonixDB/Statement.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

const QString kOrder = u"Order by EMPLOYEE.LastName, EMPLOYEE.FirstName, EMPLOYEE.SecondName"_s;

// The text of an id parameter, or empty (bound as NULL, which matches nothing) when the
// value is not an id: SQL Server would refuse to compare it with a uniqueidentifier.
QString idOrNothing(const QString& value) {
    return QUuid::fromString(value.trimmed()).isNull() ? QString() : value;
}

// With passages: the newest passage of every employee from one grouping of `log` (one
// pass over the table, or over an index on EmployeeID and DateTime where there is one).
// MAX ignores passages without a time; the joined group itself says the employee passed.
QString scopeText(const std::optional<QString>& rootGroupId, bool withPassages) {
    QStringList lines{
        u"SELECT EMPLOYEE._id, EMPLOYEE.FirstName, EMPLOYEE.SecondName, EMPLOYEE.LastName, "
        "EMPLOYEE.EmployeeGroupID,"_s,
        u"EMPLOYEE.IsLocked, EMPLOYEE.TableNumber, EMPLOYEE.IsRemoved,"_s,
        u"EmployeeGroup.Name, EmployeeGroup._id, EmployeeGroup.ParentID"_s +
            (withPassages ? u", Passages.LastPassage, Passages.EmployeeID AS Passed"_s : QString()),
        u"FROM EMPLOYEE"_s,
        u"LEFT OUTER JOIN EmployeeGroup"_s,
        u"on EMPLOYEE.EmployeeGroupID=EmployeeGroup._id"_s,
    };
    if (withPassages)
        lines << u"LEFT OUTER JOIN (SELECT log.EmployeeID, MAX(log.DateTime) AS LastPassage FROM "
                 "log GROUP BY log.EmployeeID) Passages"_s
              << u"on Passages.EmployeeID=EMPLOYEE._id"_s;
    if (!rootGroupId)
        lines << u"Where EMPLOYEE.IsRemoved=0"_s;
    else
        lines << u"Where EMPLOYEE.IsRemoved=0 and (EmployeeGroup._id=:RootId or "
                 "EmployeeGroup.ParentID=:RootId)"_s;
    lines << kOrder;
    return lines.join(u'\n');
}

QList<TAnalysisEmployee> read(Statement& st, const QString& valueColumn,
                              bool passedColumn = false) {
    const int n = st.open();
    QList<TAnalysisEmployee> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        TAnalysisEmployee e;
        // EmployeeGroup._id comes second under the same name; columns resolve to the first.
        e.id = st.guidAt(i, u"_id"_s);
        e.firstName = st.textAt(i, u"FirstName"_s);
        e.secondName = st.textAt(i, u"SecondName"_s);
        e.lastName = st.textAt(i, u"LastName"_s);
        e.tabNumber = st.textAt(i, u"TableNumber"_s);
        e.groupName = st.textAt(i, u"Name"_s);
        if (!valueColumn.isEmpty())
            e.value = st.textAt(i, valueColumn);
        if (passedColumn)
            e.passed = !st.textAt(i, u"Passed"_s).isEmpty();
        out.append(std::move(e));
    }
    return out;
}

QList<TAnalysisEmployee> loadScope(Connection& c, const std::optional<QString>& rootGroupId,
                                   bool withPassages) {
    if (!c.isOpen())
        return {};
    Statement st(c);
    st.sql(scopeText(rootGroupId, withPassages));
    if (rootGroupId)
        st.guid(u"RootId"_s, idOrNothing(*rootGroupId));
    return read(st, withPassages ? u"LastPassage"_s : QString(), withPassages);
}

} // namespace

QList<TAnalysisEmployee> LoadEmployeesInScope(Connection& c,
                                              const std::optional<QString>& rootGroupId) {
    return loadScope(c, rootGroupId, false);
}

QList<TAnalysisEmployee> LoadEmployeesWithLastPassage(Connection& c,
                                                      const std::optional<QString>& rootGroupId) {
    return loadScope(c, rootGroupId, true);
}

QList<TAnalysisEmployee> LoadDismissalValues(Connection& c, const QString& fieldId) {
    if (!c.isOpen())
        return {};
    const QStringList lines{
        u"SELECT EMPLOYEE._id, EMPLOYEE.FirstName, EMPLOYEE.SecondName, EMPLOYEE.LastName, "
        "EMPLOYEE.EmployeeGroupID,"_s,
        u"EMPLOYEE.IsLocked, EMPLOYEE.TableNumber, EMPLOYEE.IsRemoved,"_s,
        u"AdditionalFieldStringValues.FieldId, AdditionalFieldStringValues.EmployeeId,"
        "AdditionalFieldStringValues.Value,"_s,
        u"EmployeeGroup.Name"_s,
        u"FROM EMPLOYEE"_s,
        u"LEFT OUTER JOIN AdditionalFieldStringValues"_s,
        u"on EMPLOYEE._id=AdditionalFieldStringValues.EmployeeId"_s,
        u"LEFT OUTER JOIN EmployeeGroup"_s,
        u"on EMPLOYEE.EmployeeGroupID=EmployeeGroup._id"_s,
        u"Where EMPLOYEE.IsRemoved=0 and EmployeeGroup.IsRemoved=0"_s,
        u"and AdditionalFieldStringValues.FieldId=:FieldId"_s,
        kOrder,
    };
    Statement st(c);
    st.sql(lines.join(u'\n')).guid(u"FieldId"_s, idOrNothing(fieldId));
    return read(st, u"Value"_s);
}

} // namespace KordonixDB
