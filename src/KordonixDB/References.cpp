#include "KordonixDB/References.h"

#include "KordonixDB/Statement.h"
#include "KordonixDB/WriteResult.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// Shared by the map and the list loader, so both give the same levels in the same order.
const QString kAccessLevelQuery =
    u"Select _id, Name,IsRemoved\r\nfrom AcsAccessLevel\r\nWhere IsRemoved=0 order by Name"_s;

int loadMap(Connection& c, NameValueList& list, const QString& query) {
    if (!c.isOpen())
        return -1;
    list.clear();
    try {
        Statement st(c);
        const int rows = st.sql(query).open();
        for (int i = 0; i < rows; ++i)
            list.add(st.textAt(i, u"name"_s), st.guidAt(i, u"_Id"_s));
        return rows;
    } catch (const DatabaseError&) {
        list.clear(); // never half a list
        throw;
    }
}

} // namespace

// Removed positions are filtered out, so a name held only by a removed position counts as unknown
// to a user of this list.
int LoadPositionList(Connection& c) {
    return loadMap(c, c.lists().PositionIds,
                   u"Select _Id, name from EmployeePosition\r\nWhere IsRemoved=0"_s);
}

int LoadWorkScheduleList(Connection& c) {
    return loadMap(c, c.lists().WorkScheduleIds, u"Select _Id, name from WorkSchedules"_s);
}

int LoadAccessLevelMap(Connection& c) {
    return loadMap(c, c.lists().AccessLevelIds, kAccessLevelQuery);
}

int LoadAccessLevelList(Connection& c, TListAccessLevelData& levels) {
    levels.clear();
    if (!c.isOpen())
        return -1;
    try {
        Statement st(c);
        const int n = st.sql(kAccessLevelQuery).open();
        levels.resize(n);
        for (int i = 0; i < n; ++i)
            levels[i] = {st.guidAt(i, u"_id"_s), st.textAt(i, u"Name"_s)};
        return n;
    } catch (const DatabaseError&) {
        levels.clear();
        throw;
    }
}

WriteResult<QString> FindOrCreatePosition(Connection& c, const QString& name,
                                          const QString& comment, bool searchFirst) {
    if (!c.isOpen() || name.isEmpty())
        return {};
    const QString id = newBracedId();
    return attempt(c, "FindOrCreatePosition", QString(), [&]() -> QString {
        Statement st(c);
        if (searchFirst) {
            st.sql(u"SELECT _Id, name FROM EmployeePosition WHERE IsRemoved = 0 AND name = :Name"_s)
                .text(u"Name"_s, name);
            if (st.open() > 0)
                return st.guidAt(0, u"_Id"_s);
        }
        st.sql(u"INSERT INTO EmployeePosition (_id, Name, Comment, IsRemoved, PositionCode) "
               "VALUES (:Id, :Name, :Comment, 0, NULL)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .text(u"Name"_s, name)
            .text(u"Comment"_s, comment)
            .execute();
        return id;
    });
}

WriteResult<QString> FindOrCreateWorkSchedule(Connection& c, const QString& name,
                                              const QString& comment, bool searchFirst) {
    if (!c.isOpen() || name.isEmpty())
        return {};
    const QString id = newBracedId();
    return attempt(c, "FindOrCreateWorkSchedule", QString(), [&]() -> QString {
        Statement st(c);
        if (searchFirst) {
            st.sql(u"SELECT _Id, name FROM WorkSchedules WHERE name = :Name"_s)
                .text(u"Name"_s, name);
            if (st.open() > 0)
                return st.guidAt(0, u"_Id"_s);
        }
        st.sql(u"INSERT INTO WorkSchedules VALUES (:Id, :Name, :Comment)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .text(u"Name"_s, name)
            .text(u"Comment"_s, comment)
            .execute();
        return id;
    });
}

WriteResult<QString> InsertAccessLevel(Connection& c, const QString& name,
                                       const QString& description) {
    if (!c.isOpen() || name.isEmpty())
        return {};
    const QString id = newUnbracedId();
    return attempt(c, "InsertAccessLevel", QString(), [&]() -> QString {
        Statement st(c);
        st.sql(u"INSERT INTO AcsAccessLevel VALUES (:Id, :Name, :Description, 0)"_s)
            .guid(u"Id"_s, id)
            .text(u"Name"_s, name)
            .textOrNull(u"Description"_s, description)
            .execute();
        return id;
    });
}

namespace {

// The id of the row of link table `table` that joins the employee to `targetId` (the
// table's second and third columns by position), braced; empty when there is none or
// the table's column names are not known.
QString existingLink(Connection& c, const QString& table, const QString& employeeId,
                     const QString& targetId) {
    // Column names cannot be bound as parameters, so they are joined into the text. With columns
    // A, B and C the query reads SELECT A AS LinkId ... WHERE B = :EmployeeId AND C = :TargetId;
    // the alias lets the id be read without knowing its real name.
    const QStringList columns = c.linkColumns(table);
    if (columns.size() < 3)
        return {};
    Statement st(c);
    st.sql(u"SELECT "_s + columns[0] + u" AS LinkId FROM "_s + table + u" WHERE "_s + columns[1] +
           u" = :EmployeeId AND "_s + columns[2] + u" = :TargetId"_s)
        .guid(u"EmployeeId"_s, employeeId)
        .guid(u"TargetId"_s, targetId);
    if (st.open() == 0)
        return {};
    return st.guidAt(0, u"LinkId"_s);
}

} // namespace

WriteResult<QString> InsertEmployeeWorkSchedule(Connection& c, const QString& employeeId,
                                                const QString& workScheduleId) {
    if (!c.isOpen() || employeeId.isEmpty() || workScheduleId.isEmpty())
        return {};
    const QString id = newUnbracedId();
    return attempt(c, "InsertEmployeeWorkSchedule", QString(), [&]() -> QString {
        // A link that is there already is not added again; its id is the result.
        const QString existing =
            existingLink(c, u"EmployeeWorkSchedule"_s, employeeId, workScheduleId);
        if (!existing.isEmpty())
            return unbracedId(existing);
        Statement st(c);
        st.sql(u"INSERT INTO EmployeeWorkSchedule VALUES (:Id, :EmployeeId, :WorkScheduleId)"_s)
            .guid(u"Id"_s, id)
            .guid(u"EmployeeId"_s, employeeId)
            .guid(u"WorkScheduleId"_s, workScheduleId)
            .execute();
        return id;
    });
}

WriteResult<QString> InsertEmployeeAccessLevel(Connection& c, const QString& employeeId,
                                               const QString& accessLevelId) {
    if (!c.isOpen() || employeeId.isEmpty() || accessLevelId.isEmpty())
        return {};
    const QString id = newBracedId();
    return attempt(c, "InsertEmployeeAccessLevel", QString(), [&]() -> QString {
        const QString existing =
            existingLink(c, u"EmployeeAcsAccessLevel"_s, employeeId, accessLevelId);
        if (!existing.isEmpty())
            return existing;
        Statement st(c);
        st.sql(
              u"INSERT INTO EmployeeAcsAccessLevel VALUES (:Id, :EmployeeId, :AccessLevelId, NULL)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"EmployeeId"_s, employeeId)
            .guid(u"AccessLevelId"_s, accessLevelId)
            .execute();
        return id;
    });
}

namespace {

// `values` is the select list of the new row (":Id" and ":Name" among it); `where` names
// an existing row of the same name. The new id, or the existing row's when there is one.
WriteResult<QString> insertNamedIfAbsent(Connection& c, const char* routine, const QString& name,
                                         const QString& table, const QString& columns,
                                         const QString& idColumn, const QString& values,
                                         const QString& where) {
    if (!c.isOpen() || name.isEmpty())
        return {};
    return attempt(c, routine, QString(), [&]() -> QString {
        const QString id = newBracedId();
        Statement st(c);
        st.sql(u"INSERT INTO "_s + table + columns + u" SELECT "_s + values +
               u" WHERE NOT EXISTS (SELECT "_s + idColumn + u" FROM "_s + table +
               c.dialect().lockedRead() + u" WHERE "_s + where + u')')
            .guid(u"Id"_s, unbracedId(id))
            .text(u"Name"_s, name);
        if (st.execute() > 0)
            return id;
        st.sql(u"SELECT "_s + idColumn + u" AS Id FROM "_s + table + u" WHERE "_s + where)
            .text(u"Name"_s, name);
        return st.open() > 0 ? st.guidAt(0, u"Id"_s) : QString();
    });
}

} // namespace

WriteResult<QString> InsertPositionIfAbsent(Connection& c, const QString& name) {
    return insertNamedIfAbsent(c, "FindOrCreatePosition", name, u"EmployeePosition"_s,
                               u" (_id, Name, Comment, IsRemoved, PositionCode)"_s, u"_id"_s,
                               u":Id, :Name, '', 0, NULL"_s, u"IsRemoved = 0 AND Name = :Name"_s);
}

WriteResult<QString> InsertWorkScheduleIfAbsent(Connection& c, const QString& name) {
    return insertNamedIfAbsent(c, "FindOrCreateWorkSchedule", name, u"WorkSchedules"_s, QString(),
                               u"_Id"_s, u":Id, :Name, ''"_s, u"name = :Name"_s);
}

WriteResult<QString> InsertAccessLevelIfAbsent(Connection& c, const QString& name) {
    return insertNamedIfAbsent(c, "InsertAccessLevel", name, u"AcsAccessLevel"_s, QString(),
                               u"_id"_s, u":Id, :Name, NULL, 0"_s,
                               u"IsRemoved = 0 AND Name = :Name"_s);
}

// `value` is emptied first, so a false result never leaves the caller's old text in it. An empty
// stored value gives false too.
bool ReadDbVariable(Connection& c, const QString& name, QString& value) {
    value.clear();
    if (!c.isOpen() || name.isEmpty())
        return false;
    Statement st(c);
    st.sql(u"SELECT name, value FROM variables WHERE name = :Name"_s).text(u"Name"_s, name).open();
    value = st.textAt(0, u"value"_s);
    return !value.isEmpty();
}

WriteResult<bool> WriteDbVariable(Connection& c, const QString& name, const QString& value) {
    if (!c.isOpen() || name.isEmpty())
        return false;
    return attempt(
        c, "WriteDbVariable", false,
        [&] {
            Statement st(c);
            st.sql(u"UPDATE variables SET value = :Value WHERE name = :Name"_s)
                .text(u"Value"_s, value)
                .text(u"Name"_s, name)
                .execute();
            return true;
        },
        Noted::No);
}

} // namespace KordonixDB
