#pragma once

#include "KordonixDB/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

// The analyses as the operators' earlier tool ran them: one query for the children of
// each group and the routine counts (CountGroupMembers, CountChildGroups) per group.
// Tests and benchmarks check the in-memory builds against these.
namespace GroupWalkReference {

struct Options {
    bool showRemoved = true;
    bool countVehicles = true;
    bool sapParentIntIdNull = false;
};

// The structure tree in depth-first order, one line per node: indentation by depth, the
// node text and the picture ("Name (3) #1").
QStringList structureTree(KordonixDB::Connection& c, const Options& o);

// The removal pass; the names of the groups marked removed, in the order marked.
QStringList removeEmptyGroups(KordonixDB::Connection& c, const Options& o);

// The head-count table rows below the header: name and count, "ВСЕГО:" last.
QList<std::pair<QString, int>> headCounts(KordonixDB::Connection& c, const QString& groupId,
                                          const QString& name);

} // namespace GroupWalkReference
