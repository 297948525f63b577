#include "analyses/GroupStructure.h"

#include "KordonixDB/GroupOverview.h"
#include "KordonixDB/Groups.h"
#include "shell/Clock.h"
#include "shell/LocalFormats.h"
#include "workspace/LongLoop.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

QString now() {
    return LocalFormats::dateTime(Clock::now());
}

} // namespace

// The groups read once: rows in name order, each group's children (indices into rows,
// in name order) and member counts.
struct GroupStructure::GroupIndex {
    QList<GroupRow> rows;
    QList<int> roots;
    QList<QList<int>> children;
    QHash<QString, GroupMemberCounts> employees;
    QHash<QString, GroupMemberCounts> vehicles;

    GroupIndex(Connection& c, bool activeOnly, bool countVehicles) {
        rows = LoadGroupRows(c, activeOnly);
        employees = CountMembersByGroup(c, false);
        if (countVehicles)
            vehicles = CountMembersByGroup(c, true);
        QHash<QString, int> byId;
        byId.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            byId.insert(rows[i].id, i);
        children.resize(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].parentId.isEmpty())
                roots.append(i);
            else if (const auto it = byId.constFind(rows[i].parentId); it != byId.constEnd())
                children[*it].append(i);
        }
    }

    // CountGroupMembers(group, removed filter, no locked filter, vehicles).
    int members(int i, bool liveOnly) const {
        const auto pick = [&](const QHash<QString, GroupMemberCounts>& h) {
            const auto it = h.constFind(rows[i].id);
            return it == h.constEnd() ? 0 : (liveOnly ? it->live : it->all);
        };
        return pick(employees) + pick(vehicles);
    }
};

QString StructureNode::text() const {
    return name + u" ("_s + QString::number(members) + u')';
}

GroupStructure::GroupStructure(Connection& c, EventPump& pump, Progress& progress)
    : m_c(c), m_pump(pump), m_progress(progress) {}

void GroupStructure::analyse() {
    buildTree(true);
}

void GroupStructure::buildTree(bool emptyLog) {
    if (!m_c.isOpen()) {
        log.add(u"БД не подключена!"_s);
        return;
    }
    if (emptyLog)
        log.clear();
    log.add(u"Старт процесса анализа "_s + now());
    m_nodes.clear();
    m_roots.clear();

    const GroupIndex g(m_c, !options.showRemoved, options.countVehicles);
    // Below the top level the SAP box hides groups placed by a SAP parent id.
    const auto shownBelowTop = [&](int i) {
        return !options.sapParentIntIdNull || !g.rows[i].hasParentIntId;
    };
    const auto addNode = [&](int row, int parent) {
        const GroupRow& r = g.rows[row];
        m_nodes.append({r.id, r.name, r.removed, g.members(row, !r.removed), parent, {}});
        const int n = int(m_nodes.size()) - 1;
        if (parent >= 0)
            m_nodes[parent].children.append(n);
        return n;
    };

    LongLoop loop(m_pump, m_progress, nullptr, &log, LongLoop::Order::ProgressThenEvents);
    loop.setMaximum(int(g.roots.size()));
    QList<std::pair<int, int>> pending; // (row, node) whose children are still to add
    loop.forEachItem(int(g.roots.size()), [&](int i) {
        const int root = g.roots[i];
        const int node = addNode(root, -1);
        m_roots.append(node);
        // Depth first, children in name order.
        pending.append({root, node});
        while (!pending.isEmpty()) {
            const auto [row, parent] = pending.takeLast();
            const QList<int>& kids = g.children[row];
            QList<std::pair<int, int>> added;
            for (int child : kids) {
                if (shownBelowTop(child))
                    added.append({child, addNode(child, parent)});
            }
            for (auto it = added.crbegin(); it != added.crend(); ++it)
                pending.append(*it);
        }
    });
    m_progress.setValue(0);
    log.add(u"Процесс анализа закончен "_s + now());
}

void GroupStructure::removeEmptyGroups(const std::function<bool(const QStringList&)>& approve) {
    log.clear();
    log.add(u"Старт процесса удаления "_s + now());

    const GroupIndex g(m_c, true, options.countVehicles);
    if (approve) {
        // The same walk without writing: the groups the pass will mark, listed first.
        const QStringList names = markEmptyGroups(g, false);
        log.add(u"Будут помечены удаленными пустые группы: "_s + QString::number(names.size()));
        for (const QString& name : std::as_const(names))
            log.add(u"<"_s + name + u'>');
        if (!approve(names)) {
            log.add(u"Удаление отменено "_s + now());
            return;
        }
    }
    markEmptyGroups(g, true);
    log.add(u"Процесс удаления закончен "_s + now());
    // The rebuilt tree keeps the lines of this pass in the log.
    buildTree(false);
}

// Marks one group removed, or with `write` false notes it only; its name goes to `names`.
// The failure when the mark could not be written.
std::optional<Connection::Failure> GroupStructure::markEmptyGroup(const GroupIndex& g, int i,
                                                                  bool write, QStringList& names) {
    if (write) {
        const WriteResult<bool> marked = SetGroupRemoved(m_c, g.rows[i].id, u"1"_s);
        if (marked.failed())
            return marked.failure();
        log.add(u"Удаленна группа <"_s + g.rows[i].name + u'>');
    }
    names.append(g.rows[i].name);
    return std::nullopt;
}

// Every active child counts as a sub-group; only those the SAP box lets through are
// visited, children before their parent. Yes when every visited sub-group was marked
// removed; a failure to mark one ends the walk of `group` with no.
bool GroupStructure::walkEmptyGroups(const GroupIndex& g, int group, bool write, QStringList& names,
                                     LongLoop& loop) {
    bool allRemoved = true;
    for (int s : g.children[group]) {
        if (options.sapParentIntIdNull && g.rows[s].hasParentIntId)
            continue;
        loop.letEventsRun();
        const int m = g.members(s, true);
        const int c = int(g.children[s].size());
        if (c == 0 && m == 0) {
            if (markEmptyGroup(g, s, write, names))
                return false;
        } else if (c > 0) {
            if (walkEmptyGroups(g, s, write, names, loop) && g.members(s, true) == 0) {
                if (markEmptyGroup(g, s, write, names))
                    return false;
            } else {
                allRemoved = false;
            }
        } else {
            allRemoved = false;
        }
    }
    return allRemoved;
}

QStringList GroupStructure::markEmptyGroups(const GroupIndex& g, bool write) {
    QStringList names;
    const auto members = [&](int i) { return g.members(i, true); };
    const auto childCount = [&](int i) { return int(g.children[i].size()); };
    LongLoop loop(m_pump, m_progress, nullptr, &log, LongLoop::Order::ProgressThenStop);
    loop.setMaximum(int(g.roots.size()));
    loop.forEachItem(int(g.roots.size()), [&](int i) {
        const int top = g.roots[i];
        const int m = members(top);
        const int c = childCount(top);
        std::optional<Connection::Failure> failed;
        if (c == 0 && m == 0)
            failed = markEmptyGroup(g, top, write, names);
        else if (c > 0 && walkEmptyGroups(g, top, write, names, loop) && m == 0)
            failed = markEmptyGroup(g, top, write, names);
        // A top group that could not be marked ends the pass with the error.
        if (failed)
            throw DatabaseError(failed->reason, failed->routine, failed->busy);
    });
    m_progress.setValue(0);
    return names;
}
