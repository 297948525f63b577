/*
 * Loads groups, photo slots and additional field definitions into lists held in memory. Each
 * function returns early without a connection, runs one SELECT and copies its rows in the order
 * they arrive.
 */
#include "KordonixDB/CatalogueLists.h"

#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

NameValueList LoadChildGroupList(Connection& c, const QString& parentId) {
    NameValueList list;
    if (!c.isOpen())
        return list;
    Statement st(c);
    // The roots need a text of their own: in SQL, ParentID = NULL matches no row.
    if (parentId.isEmpty()) {
        st.sql(u"SELECT _id, ParentID, Name, IsRemoved FROM EmployeeGroup "
               "WHERE IsRemoved = 0 AND ParentID IS NULL"_s);
    } else {
        st.sql(u"SELECT _id, ParentID, Name, IsRemoved FROM EmployeeGroup "
               "WHERE IsRemoved = 0 AND ParentID = :ParentID"_s)
            .guid(u"ParentID"_s, parentId);
    }
    const int n = st.open();
    for (int i = 0; i < n; ++i) {
        const QString name = st.textAt(i, u"Name"_s);
        // Without an ORDER BY the database decides which of two groups with the same name comes
        // first; the later one is skipped, as are nameless groups.
        if (name.isEmpty() || list.hasName(name))
            continue;
        list.add(name, st.guidAt(i, u"_id"_s));
    }
    return list;
}

NameValueList LoadPhotoContentList(Connection& c) {
    NameValueList list;
    if (!c.isOpen())
        return list;
    Statement st(c);
    const int n =
        st.sql(
              u"SELECT _id, PhotoNumber, Name, PhotoOrder FROM PhotoContent\r\norder by PhotoOrder"_s)
            .open();
    for (int i = 0; i < n; ++i)
        list.add(st.textAt(i, u"Name"_s), st.textAt(i, u"PhotoNumber"_s));
    return list;
}

void LoadAdditionalFieldList(Connection& c, TListAddField& fields) {
    if (!c.isOpen())
        return;
    Statement st(c);
    const int n =
        st.sql(u"select _id, Name, FieldType from AdditionalFields\r\norder by name"_s).open();
    // Sized only after the query has run, so a failing query leaves the caller's array as it was.
    fields.resize(n);
    for (int i = 0; i < n; ++i)
        fields[i] = {st.textAt(i, u"FieldType"_s), st.guidAt(i, u"_id"_s), st.textAt(i, u"name"_s)};
}

} // namespace KordonixDB
