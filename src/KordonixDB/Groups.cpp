#include "KordonixDB/Groups.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Statement.h"
#include "KordonixDB/WriteResult.h"
#include "shell/Clock.h"

#include <QHash>
#include <QSet>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

struct GroupRow {
    QString id;   // braced
    QString name; // as stored
};

// The live groups, read once: the roots and the children of each parent, both in the
// order the rows come.
struct GroupTree {
    QList<GroupRow> roots;
    // Children of a removed or unknown parent are kept under its id but never reached from the
    // roots, so LoadGroupPathMap gives them no path.
    QHash<QString, QList<GroupRow>> children; // by unbraced upper-case parent id
};

// A parent id read as plain text and a braced id from guidAt have to meet under one key in the
// children hash.
QString treeKey(const QString& id) {
    return unbracedId(id).toUpper();
}

GroupTree readLiveGroups(Connection& c) {
    GroupTree t;
    Statement st(c);
    const int n =
        st.sql(u"SELECT _id, ParentID, Name FROM EmployeeGroup WHERE IsRemoved = 0"_s).open();
    for (int i = 0; i < n; ++i) {
        GroupRow row{st.guidAt(i, u"_id"_s), st.textAt(i, u"Name"_s)};
        if (st.isNullAt(i, u"ParentID"_s))
            t.roots.append(std::move(row));
        else
            t.children[treeKey(st.textAt(i, u"ParentID"_s))].append(std::move(row));
    }
    return t;
}

// For root "Plant" and child "Shop " the path "Plant&Shop " is stored as "Plant&Shop", and the
// form with the blank goes to the third map. GroupIdsByUntrimmedPath therefore receives just the
// paths that trimming changes.
void addPath(LookupLists& l, const QString& path, const QString& id) {
    const QString trimmed = TrimText(path);
    l.GroupIdsByPath.add(trimmed, id);
    l.GroupPathsById.add(id, trimmed);
    if (trimmed != path)
        l.GroupIdsByUntrimmedPath.add(path, id);
}

// The group of an untrimmed path prefix: the path maps first, then a group whose name
// ends in a blank (stored trimmed in the maps, so not found there by its own prefix).
QString groupOfPrefix(const LookupLists& l, const QString& prefix) {
    if (const auto id = l.GroupIdsByPath.value(prefix))
        return *id;
    return l.GroupIdsByUntrimmedPath.valueOr(prefix);
}

// Depth first below `parentId`, as a walk that queries each group's children would go:
// a child's path is the untrimmed parent path + "&" + its name; only the stored path is
// trimmed. A group met twice (a parent cycle in the data) is not walked again.
void addSubtree(const GroupTree& t, LookupLists& l, const QString& parentId,
                const QString& parentPath, QSet<QString>& seen) {
    // One open level of the walk: a child list inside the tree, the index of its next row, and the
    // untrimmed path of the parent.
    struct Frame {
        const QList<GroupRow>* rows;
        qsizetype next;
        QString path;
    };
    QList<Frame> stack;
    const auto push = [&](const QString& id, const QString& path) {
        const auto it = t.children.constFind(treeKey(id));
        if (it != t.children.constEnd())
            stack.append({&*it, 0, path});
    };
    push(parentId, parentPath);
    while (!stack.isEmpty()) {
        Frame& f = stack.last();
        if (f.next >= f.rows->size()) {
            stack.removeLast();
            continue;
        }
        // next moves on before the push, so that the level resumes at the following sibling when
        // the subtree is done. g refers into the tree, not the stack, and stays valid while the
        // stack grows.
        const GroupRow& g = f.rows->at(f.next++);
        if (seen.contains(g.id))
            continue;
        seen.insert(g.id);
        const QString path = f.path + u"&"_s + g.name;
        // A parent is stored before its children: A with children B and C, and D below B, gives
        // A&B, A&B&D, A&C.
        addPath(l, path, g.id);
        push(g.id, path); // f may dangle from here on
    }
}

} // namespace

void LoadGroupPathMap(Connection& c) {
    LookupLists& l = c.lists();
    // Emptied before the connection check, so a closed connection leaves no outdated paths.
    l.GroupIdsByPath.clear();
    l.GroupPathsById.clear();
    l.GroupIdsByUntrimmedPath.clear();
    if (!c.isOpen())
        return;
    const GroupTree t = readLiveGroups(c);
    QSet<QString> seen;
    for (const GroupRow& root : t.roots) {
        seen.insert(root.id);
        addPath(l, root.name, root.id);
        addSubtree(t, l, root.id, root.name, seen);
    }
}

void CollectGroupPaths(Connection& c, const QString& parentId, const QString& parentPath) {
    if (!c.isOpen())
        return;
    const GroupTree t = readLiveGroups(c);
    // Marking the parent as seen keeps a cycle from listing it below itself; the braced form
    // matches the ids from guidAt. The maps are added to, not cleared, and the parent's own path
    // is not entered.
    QSet<QString> seen{bracedId(parentId)};
    addSubtree(t, c.lists(), parentId, parentPath, seen);
}

// Splits at the separator and at line breaks, but not inside single or double quotes, which stay
// in the segment. With '&', the path A&& B&"C&D" gives A, B and "C&D": empty segments and leading
// blanks are dropped, trailing blanks are kept. An unclosed quote runs to the end of the path.
QStringList SplitGroupPath(const QString& path, QChar separator) {
    QStringList out;
    QString segment;
    QChar quote; // null outside quotes
    for (const QChar ch : path) {
        if (quote.isNull()) {
            if (ch == separator || ch == u'\r' || ch == u'\n') {
                if (!segment.isEmpty())
                    out.append(segment);
                segment.clear();
                continue;
            }
            if (segment.isEmpty() && ch == u' ')
                continue;
            if (ch == u'"' || ch == u'\'')
                quote = ch;
        } else if (ch == quote) {
            quote = QChar();
        }
        segment.append(ch);
    }
    if (!segment.isEmpty())
        out.append(segment);
    return out;
}

WriteResult<QString> EnsureGroupPath(Connection& c, const QString& path, const QString& separator) {
    if (!c.isOpen() || path.isEmpty())
        return {};
    const QChar sep = separator.isEmpty() ? u'&' : separator.at(0);
    LookupLists& l = c.lists();
    QString prefix, current;
    std::optional<Connection::Failure> failure;
    for (const QString& segment : SplitGroupPath(path, sep)) {
        prefix += segment;
        if (groupOfPrefix(l, prefix).isEmpty()) {
            const WriteResult<QString> id = InsertEmployeeGroupIfAbsent(c, segment, current);
            if (id.failed() && !failure)
                failure = id.failure();
            // A lock wait ends the caller's row (and run), not only the path.
            if (id.busy())
                return {QString(), *failure};
            if (!id->isEmpty()) {
                l.GroupIdsByPath.add(prefix, *id);
                l.GroupPathsById.add(*id, prefix);
            }
        }
        // Empty when the level could not be made: the next one becomes a root.
        current = groupOfPrefix(l, prefix);
        prefix += sep;
    }
    if (failure)
        return {current, *failure};
    return current;
}

WriteResult<QString> InsertEmployeeGroup(Connection& c, const QString& name, const QString& comment,
                                         const QString& parentId, bool inherit) {
    if (!c.isOpen() || name.isEmpty())
        return {};
    const QString now = Clock::stampText();
    const QString id = newBracedId();
    // Columns 7 to 14: IsRemoved, the three inheritance flags, a fourth flag, three NULLs.
    const QString flags = parentId.isEmpty() ? u"0, 0, 0, 0, 0"_s
                          : inherit          ? u"0, '1', 1, 1, 0"_s
                                             : u"0, '0', 1, 1, 0"_s;
    return attempt(c, "InsertEmployeeGroup", QString(), [&]() -> QString {
        Statement st(c);
        st.sql(
              u"INSERT INTO EmployeeGroup VALUES (:Id, :ParentID, :Name, :Comment, :Created, :Created, "_s +
              flags + u", NULL, NULL, NULL)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"ParentID"_s, parentId)
            .text(u"Name"_s, name)
            .textOrNull(u"Comment"_s, comment)
            .text(u"Created"_s, now)
            .execute();
        return id;
    });
}

WriteResult<QString> InsertEmployeeGroupIfAbsent(Connection& c, const QString& name,
                                                 const QString& parentId) {
    if (!c.isOpen() || name.isEmpty())
        return {};
    const QString now = Clock::stampText();
    const QString flags = parentId.isEmpty() ? u"0, 0, 0, 0, 0"_s : u"0, '1', 1, 1, 0"_s;
    const QString where = u"IsRemoved = 0 AND Name = :Name AND "_s +
                          (parentId.isEmpty() ? u"ParentID IS NULL"_s : u"ParentID = :ParentID"_s);
    return attempt(c, "InsertEmployeeGroup", QString(), [&]() -> QString {
        const QString id = newBracedId();
        Statement st(c);
        st.sql(
              u"INSERT INTO EmployeeGroup SELECT :Id, :ParentID, :Name, NULL, :Created, :Created, "_s +
              flags + u", NULL, NULL, NULL WHERE NOT EXISTS (SELECT _id FROM EmployeeGroup"_s +
              c.dialect().lockedRead() + u" WHERE "_s + where + u')')
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"ParentID"_s, parentId)
            .text(u"Name"_s, name)
            .text(u"Created"_s, now);
        if (st.execute() > 0)
            return id;
        st.sql(u"SELECT _id FROM EmployeeGroup WHERE "_s + where).text(u"Name"_s, name);
        if (!parentId.isEmpty())
            st.guid(u"ParentID"_s, parentId);
        return st.open() > 0 ? st.guidAt(0, u"_id"_s) : QString();
    });
}

WriteResult<bool> SetGroupParent(Connection& c, const QString& groupId, const QString& parentId) {
    if (groupId.isEmpty() || !c.isOpen())
        return false;
    return attempt(c, "SetGroupParent", [&] {
        Statement st(c);
        st.sql(u"UPDATE EmployeeGroup SET ParentID = :ParentID WHERE _id = :Id"_s)
            .guid(u"ParentID"_s, parentId)
            .guid(u"Id"_s, groupId)
            .execute();
    });
}

WriteResult<bool> ResetGroupInheritance(Connection& c, const QString& groupId,
                                        const GroupInheritanceReset& reset) {
    if (groupId.isEmpty() || !c.isOpen())
        return false;
    return attempt(c, "ResetGroupInheritance", [&] {
        Statement st(c);
        const auto run = [&](bool asked, const QString& text) {
            if (asked)
                st.sql(text).guid(u"Id"_s, groupId).execute();
        };
        run(reset.deleteAccessLevels,
            u"DELETE FROM EmployeeGroupAcsAccessLevel WHERE EmployeeGroupID = :Id"_s);
        run(reset.deleteWorkSchedules,
            u"DELETE FROM EmployeeGroupWorkSchedule WHERE EmployeeGroupID = :Id"_s);
        run(reset.deleteWorkZones,
            u"DELETE FROM EmployeeGroupWorkZone WHERE EmployeeGroupID = :Id"_s);
        run(reset.inheritAccessLevels,
            u"UPDATE EmployeeGroup SET IsAccessLevelsInherited = 1 WHERE _id = :Id"_s);
        run(reset.inheritWorkSchedules,
            u"UPDATE EmployeeGroup SET IsWorkSchedulesInherited = 1 WHERE _id = :Id"_s);
        run(reset.inheritWorkZones,
            u"UPDATE EmployeeGroup SET IsWorkZonesInherited = 1 WHERE _id = :Id"_s);
    });
}

WriteResult<bool> SetGroupRemoved(Connection& c, const QString& groupId, const QString& mark) {
    if (!c.isOpen() || groupId.isEmpty())
        return false;
    return attempt(c, "SetGroupRemoved", false, [&] {
        Statement st(c);
        return st.sql(u"UPDATE EmployeeGroup SET IsRemoved = :Mark WHERE _id = :Id"_s)
                   .text(u"Mark"_s, mark)
                   .guid(u"Id"_s, groupId)
                   .execute() > 0;
    });
}

// Each empty filter is left out, so an empty groupId counts the whole table, members without a
// group included. Vehicles are added to the persons, not reported apart: 4 persons and 2 vehicles
// give 6.
int CountGroupMembers(Connection& c, const QString& groupId, const QString& removedMark,
                      const QString& lockedMark, bool countVehicles) {
    if (!c.isOpen())
        return -1;
    const auto count = [&](const QString& table, const QString& groupColumn) {
        QStringList where;
        if (!removedMark.isEmpty())
            where << u"IsRemoved = :Removed"_s;
        if (!lockedMark.isEmpty())
            where << u"IsLocked = :Locked"_s;
        if (!groupId.isEmpty())
            where << groupColumn + u" = :GroupId"_s;
        Statement st(c);
        st.sql(u"SELECT COUNT(*) AS N FROM "_s + table +
               (where.isEmpty() ? QString() : u" WHERE "_s + where.join(u" AND "_s)));
        if (!removedMark.isEmpty())
            st.text(u"Removed"_s, removedMark);
        if (!lockedMark.isEmpty())
            st.text(u"Locked"_s, lockedMark);
        if (!groupId.isEmpty())
            st.guid(u"GroupId"_s, groupId);
        st.open();
        // COUNT(*) yields one row even when nothing matches, so row 0 can be read without a check.
        return int(st.integerAt(0, u"N"_s));
    };
    int n = count(u"EMPLOYEE"_s, u"EmployeeGroupID"_s);
    if (countVehicles)
        n += count(u"Vehicle"_s, u"GroupID"_s);
    return n;
}

// An empty parentId means the roots here, whereas an empty groupId in CountGroupMembers means no
// restriction.
int CountChildGroups(Connection& c, const QString& parentId, const QString& removedMark) {
    if (!c.isOpen())
        return -1;
    QString text = u"SELECT COUNT(*) AS N FROM EmployeeGroup WHERE "_s;
    text += parentId.isEmpty() ? u"ParentID IS NULL"_s : u"ParentID = :ParentID"_s;
    if (!removedMark.isEmpty())
        text += u" AND IsRemoved = :Removed"_s;
    Statement st(c);
    st.sql(text);
    if (!parentId.isEmpty())
        st.guid(u"ParentID"_s, parentId);
    if (!removedMark.isEmpty())
        st.text(u"Removed"_s, removedMark);
    st.open();
    return int(st.integerAt(0, u"N"_s));
}

// Builds two maps of the live groups that have an IntId: IntId to group id, and group id to parent
// id. A parent without an IntId has no entry of its own, though its id can appear as a value. True
// means that the read ran, even with no rows.
bool LoadSapGroupMap(Connection& c) {
    LookupLists& l = c.lists();
    l.SapGroupIds.clear();
    l.SapGroupParents.clear();
    if (!c.isOpen())
        return false;
    Statement st(c);
    const int n =
        st.sql(
              u"SELECT _id,ParentID, IntId from EmployeeGroup where IsRemoved=0 and IntId is not NULL"_s)
            .open();
    for (int i = 0; i < n; ++i) {
        const QString id = st.guidAt(i, u"_id"_s);
        l.SapGroupParents.add(id, st.guidAt(i, u"ParentID"_s));
        l.SapGroupIds.add(st.textAt(i, u"IntId"_s), id);
    }
    return true;
}

} // namespace KordonixDB
