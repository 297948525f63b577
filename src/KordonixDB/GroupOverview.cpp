/*
 * Reads the employee group tree, the members of a group and the member counts in whole queries and
 * hands them out as plain lists and hashes; nothing is written. The two counting functions share
 * one query builder and one reader of its rows. They differ in whether the groups are all those
 * with members or a given list cut into batches.
 */
#include "KordonixDB/GroupOverview.h"

#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

QList<GroupRow> LoadGroupRows(Connection& c, bool activeOnly) {
    QList<GroupRow> rows;
    if (!c.isOpen())
        return rows;
    Statement st(c);
    st.sql(u"SELECT _id, ParentID, Name, IsRemoved, ParentIntID FROM EmployeeGroup"_s +
           (activeOnly ? u" WHERE IsRemoved = :Removed"_s : QString()) + u" ORDER BY Name"_s);
    if (activeOnly)
        st.text(u"Removed"_s, u"0"_s);
    const int n = st.open();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        rows.append({st.guidAt(i, u"_id"_s),
                     st.isNullAt(i, u"ParentID"_s) ? QString() : st.guidAt(i, u"ParentID"_s),
                     st.textAt(i, u"Name"_s), st.boolAt(i, u"IsRemoved"_s),
                     !st.isNullAt(i, u"ParentIntID"_s)});
    }
    return rows;
}

QList<GroupRow> LoadActiveChildGroups(Connection& c, const QString& parentId) {
    QList<GroupRow> rows;
    if (!c.isOpen())
        return rows;
    Statement st(c);
    // A root needs the text IS NULL, because a comparison with a NULL parameter matches no row;
    // the parent is therefore bound only when its placeholder is in the text.
    st.sql(u"SELECT _id, ParentID, Name, IsRemoved, ParentIntID FROM EmployeeGroup "
           u"WHERE IsRemoved = :Removed AND "_s +
           (parentId.isEmpty() ? u"ParentID IS NULL"_s : u"ParentID = :ParentID"_s) +
           u" ORDER BY Name"_s)
        .text(u"Removed"_s, u"0"_s);
    if (!parentId.isEmpty())
        st.guid(u"ParentID"_s, parentId);
    const int n = st.open();
    rows.reserve(n);
    // IsRemoved is not read back, since the condition already fixed it.
    for (int i = 0; i < n; ++i)
        rows.append({st.guidAt(i, u"_id"_s),
                     parentId.isEmpty() ? QString() : st.guidAt(i, u"ParentID"_s),
                     st.textAt(i, u"Name"_s), false, !st.isNullAt(i, u"ParentIntID"_s)});
    return rows;
}

QList<GroupEmployee> LoadGroupEmployees(Connection& c, const QString& groupId) {
    QList<GroupEmployee> out;
    if (!c.isOpen() || groupId.isEmpty())
        return out;
    Statement st(c);
    // The outer join keeps members without a position. There is no ORDER BY, so a caller that
    // needs an order has to sort.
    const int n =
        st.sql(u"SELECT Employee._id, LastName, FirstName, SecondName, TableNumber, "
               u"EmployeePosition.Name AS PosName FROM Employee "
               u"LEFT OUTER JOIN EmployeePosition ON EmployeePosition._id = "
               u"Employee.EmployeePositionID "
               u"WHERE Employee.IsRemoved = :Removed AND Employee.EmployeeGroupID = :GroupId"_s)
            .text(u"Removed"_s, u"0"_s)
            .guid(u"GroupId"_s, groupId)
            .open();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append({st.guidAt(i, u"_id"_s), st.textAt(i, u"LastName"_s),
                    st.textAt(i, u"FirstName"_s), st.textAt(i, u"SecondName"_s),
                    st.textAt(i, u"TableNumber"_s), st.textAt(i, u"PosName"_s)});
    return out;
}

namespace {

// SELECT per group of EMPLOYEE or Vehicle; `where` restricts the rows.
QString countsText(bool vehicles, const QString& where) {
    const QString group = vehicles ? u"GroupID"_s : u"EmployeeGroupID"_s;
    // The same comparisons as CountGroupMembers, so NULL marks count as it counts them.
    return u"SELECT "_s + group +
           u" AS G, COUNT(*) AS AllN, "
           u"SUM(CASE WHEN IsRemoved = :Removed THEN 1 ELSE 0 END) AS LiveN, "
           u"SUM(CASE WHEN IsRemoved = :Removed2 AND IsLocked = :Locked THEN 1 ELSE 0 END) "
           u"AS LiveUnlockedN FROM "_s +
           (vehicles ? u"Vehicle"_s : u"EMPLOYEE"_s) + u" WHERE "_s + group + u' ' + where +
           u" GROUP BY "_s + group;
}

// Adds to the entries instead of replacing them, so one hash can be filled over several queries.
// The value "0" is bound separately for Removed and Removed2 because the text uses them as two
// placeholders. One removed, one live locked and one live unlocked member give all 3, live 2,
// liveUnlocked 1.
void addCounts(Statement& st, QHash<QString, GroupMemberCounts>& counts) {
    st.text(u"Removed"_s, u"0"_s).text(u"Removed2"_s, u"0"_s).text(u"Locked"_s, u"0"_s);
    const int n = st.open();
    for (int i = 0; i < n; ++i) {
        GroupMemberCounts& m = counts[st.guidAt(i, u"G"_s)];
        m.all += int(st.integerAt(i, u"AllN"_s));
        m.live += int(st.integerAt(i, u"LiveN"_s));
        m.liveUnlocked += int(st.integerAt(i, u"LiveUnlockedN"_s));
    }
}

} // namespace

QHash<QString, GroupMemberCounts> CountMembersByGroup(Connection& c, bool vehicles) {
    QHash<QString, GroupMemberCounts> counts;
    if (!c.isOpen())
        return counts;
    Statement st(c);
    // Members without a group are left out; otherwise GROUP BY would collect them under a NULL id.
    st.sql(countsText(vehicles, u"IS NOT NULL"_s));
    addCounts(st, counts);
    return counts;
}

QHash<QString, GroupMemberCounts> CountMembersOfGroups(Connection& c, bool vehicles,
                                                       const QStringList& groupIds) {
    QHash<QString, GroupMemberCounts> counts;
    if (!c.isOpen() || groupIds.isEmpty())
        return counts;
    // Every query has the full number of parameters (the last id repeated), so that the
    // server sees one statement text.
    QStringList names;
    for (int i = 0; i < kGroupIdsPerQuery; ++i)
        names.append(u":G"_s + QString::number(i));
    const QString text = countsText(vehicles, u"IN ("_s + names.join(u", "_s) + u')');
    Statement st(c);
    // 1201 ids make three queries, starting at 0, 500 and 1000. The ids must differ between
    // batches, as addCounts would add a repeated one again.
    for (qsizetype first = 0; first < groupIds.size(); first += kGroupIdsPerQuery) {
        st.sql(text);
        for (int i = 0; i < kGroupIdsPerQuery; ++i) {
            // Pads the last batch: with 3 ids, G0 to G2 take them and G3 to G499 repeat index 2.
            // IN matches a row once however often its id is listed, so the counts are unaffected.
            const qsizetype k = std::min(first + i, groupIds.size() - 1);
            // mid(1) drops the colon: the placeholder ":G7" is bound as "G7".
            st.guid(names[i].mid(1), groupIds[k]);
        }
        addCounts(st, counts);
    }
    return counts;
}

} // namespace KordonixDB
