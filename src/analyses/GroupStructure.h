#pragma once

#include "KordonixDB/Connection.h"
#include "ports/Ports.h"
#include "shell/OperationLog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class LongLoop;

// The group structure analysis ("Анализ структуры"): the groups as a tree with member
// counts, and the pass that marks empty groups removed, bottom-up. Headless: the window
// binds its check boxes to `options`, shows `log` and draws the tree from nodes().
// The groups and counts are read in three queries and the tree is built in memory; the
// removal pass adds one statement per group it marks.
struct GroupStructureOptions {
    bool showRemoved = true;         // "Отображать удаленные группы"
    bool countVehicles = true;       // "Считать с машинами"
    bool sapParentIntIdNull = false; // "SapParentIntId=null"
};

struct StructureNode {
    QString id; // braced
    QString name;
    bool removed = false;
    int members = 0; // live members of an active group, all members of a removed one
    int parent = -1;
    QList<int> children; // in name order

    // "Name (count)"
    QString text() const;
    // 0 for a removed group, 1 for an active one.
    int picture() const { return removed ? 0 : 1; }
};

class GroupStructure {
public:
    // The connection and ports must outlive this object.
    GroupStructure(KordonixDB::Connection& c, EventPump& pump, Progress& progress);

    GroupStructureOptions options;
    LogPane log; // the window's log

    // "Анализ данных": rebuilds the tree. Not connected: "БД не подключена!" and the tree
    // is kept. DatabaseError passes (the tree is then empty).
    void analyse();
    // "Удалить пустые группы": the removal pass, then the tree rebuilt. DatabaseError of a
    // read or of marking a top-level group ends the pass and passes; inside a sub-tree a
    // failure keeps the groups above it active. With `approve`, the groups the pass will
    // mark are logged first and `approve` is asked with their names: false marks nothing.
    void removeEmptyGroups(const std::function<bool(const QStringList&)>& approve = {});

    const QList<StructureNode>& nodes() const { return m_nodes; }
    const QList<int>& roots() const { return m_roots; }

private:
    struct GroupIndex;
    void buildTree(bool emptyLog);
    // The bottom-up walk of the removal pass: the names of the groups it marks removed;
    // with `write` false nothing is written or logged (the list before asking).
    QStringList markEmptyGroups(const GroupIndex& g, bool write);
    bool walkEmptyGroups(const GroupIndex& g, int group, bool write, QStringList& names,
                         LongLoop& loop);
    std::optional<KordonixDB::Connection::Failure> markEmptyGroup(const GroupIndex& g, int i,
                                                                  bool write, QStringList& names);

    KordonixDB::Connection& m_c;
    EventPump& m_pump;
    Progress& m_progress;
    QList<StructureNode> m_nodes;
    QList<int> m_roots;
};
