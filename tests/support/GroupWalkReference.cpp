#include "support/GroupWalkReference.h"

#include "KordonixDB/Groups.h"
#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace GroupWalkReference {

namespace {

struct Row {
    QString id, name;
    bool removed;
};

QList<Row> children(Connection& c, const QString& parentId, bool activeOnly, bool sap) {
    Statement st(c);
    QString text = u"select _id, ParentID, Name, IsRemoved from EmployeeGroup where "_s +
                   (parentId.isEmpty() ? u"ParentID is NULL"_s : u"ParentID = :P"_s);
    if (activeOnly)
        text += u" and IsRemoved=0"_s;
    if (sap)
        text += u" and ParentIntID is null"_s;
    st.sql(text + u" order by name"_s);
    if (!parentId.isEmpty())
        st.guid(u"P"_s, parentId);
    const int n = st.open();
    QList<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.append(
            {st.guidAt(i, u"_id"_s), st.textAt(i, u"Name"_s), st.boolAt(i, u"IsRemoved"_s)});
    return rows;
}

void addTree(Connection& c, const Options& o, const Row& g, int depth, QStringList& out) {
    const int m =
        CountGroupMembers(c, g.id, g.removed ? QString() : u"0"_s, QString(), o.countVehicles);
    out.append(QString(depth * 2, u' ') + g.name + u" ("_s + QString::number(m) + u") #"_s +
               (g.removed ? u"0"_s : u"1"_s));
    for (const Row& child : children(c, g.id, !o.showRemoved, o.sapParentIntIdNull))
        addTree(c, o, child, depth + 1, out);
}

bool walk(Connection& c, const Options& o, const QString& parent, QStringList& removed) {
    const QList<Row> subs = children(c, parent, true, o.sapParentIntIdNull);
    bool all = true;
    for (const Row& s : subs) {
        const int m = CountGroupMembers(c, s.id, u"0"_s, QString(), o.countVehicles);
        const int n = CountChildGroups(c, s.id, u"0"_s);
        if (n == 0 && m == 0) {
            (void)SetGroupRemoved(c, s.id, u"1"_s);
            removed.append(s.name);
        } else if (n > 0 && walk(c, o, s.id, removed) && m == 0) {
            (void)SetGroupRemoved(c, s.id, u"1"_s);
            removed.append(s.name);
        } else {
            all = false;
        }
    }
    return all;
}

int total(Connection& c, const QString& id) {
    int sum = CountGroupMembers(c, id, u"0"_s, u"0"_s, true);
    for (const Row& child : children(c, id, true, false))
        sum += total(c, child.id);
    return sum;
}

} // namespace

QStringList structureTree(Connection& c, const Options& o) {
    QStringList out;
    for (const Row& g : children(c, QString(), !o.showRemoved, false))
        addTree(c, o, g, 0, out);
    return out;
}

QStringList removeEmptyGroups(Connection& c, const Options& o) {
    QStringList removed;
    for (const Row& g : children(c, QString(), true, false)) {
        const int m = CountGroupMembers(c, g.id, u"0"_s, QString(), o.countVehicles);
        const int n = CountChildGroups(c, g.id, u"0"_s);
        if ((n == 0 && m == 0) || (n > 0 && walk(c, o, g.id, removed) && m == 0)) {
            (void)SetGroupRemoved(c, g.id, u"1"_s);
            removed.append(g.name);
        }
    }
    return removed;
}

QList<std::pair<QString, int>> headCounts(Connection& c, const QString& groupId,
                                          const QString& name) {
    QList<std::pair<QString, int>> rows;
    int sum = CountGroupMembers(c, groupId, u"0"_s, u"0"_s, true);
    rows.append({name, sum});
    for (const Row& s : children(c, groupId, true, false)) {
        const int t = total(c, s.id);
        sum += t;
        rows.append({s.name, t});
    }
    rows.append({u"ВСЕГО:"_s, sum});
    return rows;
}

} // namespace GroupWalkReference
