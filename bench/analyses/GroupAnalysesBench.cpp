// The group structure tree and a top department's head-count table on a sandbox of
// 10,000 groups six levels deep, 100,000 employees and 2,000 vehicles: the in-memory
// builds (a fixed number of grouped queries) against the walk that queries each group's
// children and counts, measured in the same run and checked to give the same results.
// QSQLITE and QODBC over the SQLite ODBC driver.
#include "KordonixDB/Connection.h"
#include "KordonixDB/Dialect.h"
#include "analyses/DepartmentReport.h"
#include "analyses/GroupStructure.h"
#include "database/Sandbox.h"
#include "support/GroupWalkReference.h"
#include "support/SqliteOdbc.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

// One generated database, built on first use, serves four benchmarks: the structure tree and the
// head counts, each computed by the analysis class and by GroupWalkReference. The in-memory
// benchmarks first flatten their result into plain lines or rows, compare it with the reference
// and start timing only if the two are equal. A difference sets a global flag that main turns into
// the exit code. Argument 0 opens the file through QSQLITE and 1 through ODBC.
constexpr int kLevelSizes[] = {10, 40, 150, 600, 2200, 7000}; // 10,000 groups
constexpr int kEmployees = 100000;
constexpr int kVehicles = 2000;
// Shared by both comparisons and kept until main reads it, because a skipped benchmark does not
// change the exit code by itself.
bool g_differs = false;

// Random parents on the level above, rows inserted in shuffled order; 2% of the groups
// removed, 5% placed by a SAP parent id; 5% of the employees removed, 3% locked.
// ParentID and the group columns are indexed so that the reference walk is not a table
// scan per group.
bool build(const QString& file) {
    if (!Sandbox::create(file, false))
        return false;
    const QString name = u"kx-bench-analyses"_s;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        // The transaction stays open across all three tables, so the rows are written with a
        // single commit instead of more than 100,000.
        ok = db.open() && db.transaction();
        // The fixed seed gives the same tree, flags and memberships in each run, provided the
        // order of the draws below is kept: an extra draw shifts all later ones.
        QRandomGenerator rng(20240601);
        struct Row {
            QString id, parent;
            int serial;
        };
        QList<Row> rows;
        // previous holds just the level above, for drawing parents; all gathers the ids of the six
        // levels, so employees and vehicles can land in any group, a removed one included.
        QStringList previous, all;
        int serial = 0;
        for (int size : kLevelSizes) {
            QStringList level;
            for (int i = 0; i < size; ++i) {
                const QString id = newUnbracedId();
                rows.append({id,
                             previous.isEmpty() ? QString()
                                                : previous.at(rng.bounded(int(previous.size()))),
                             ++serial});
                level.append(id);
            }
            previous = level;
            all += level;
        }
        // Fisher-Yates shuffle from the last row down. The serial travels with its row, so names
        // still show the order of creation after the mixing.
        for (qsizetype i = rows.size() - 1; i > 0; --i)
            rows.swapItemsAt(i, rng.bounded(int(i + 1)));
        QSqlQuery q(db);
        for (const char16_t* index :
             {u"CREATE INDEX EmployeeGroup_Parent ON EmployeeGroup (ParentID)",
              u"CREATE INDEX Vehicle_Group ON Vehicle (GroupID)"})
            ok = ok && q.exec(QString::fromUtf16(index));
        ok = ok && q.prepare(u"INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved, "
                             u"ParentIntID) VALUES (?, ?, ?, ?, ?)"_s);
        // The same query object is prepared anew for each table. Values are bound by position, so
        // their order must follow the column list of the statement last prepared.
        for (const Row& r : rows) {
            if (!ok)
                break;
            q.addBindValue(r.id);
            // Roots get NULL and not an empty string, which SQL would treat as an ordinary value.
            q.addBindValue(r.parent.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                              : QVariant(r.parent));
            // Padded to five digits, so that sorting names as text agrees with their numeric
            // order: 42 becomes "Группа 00042" and sorts before "Группа 10000".
            q.addBindValue(u"Группа %1"_s.arg(r.serial, 5, 10, QChar(u'0')));
            q.addBindValue(rng.bounded(50) == 0 ? 1 : 0);
            // One group in twenty, on average, gets its own serial as ParentIntID; the others get
            // a typed NULL.
            q.addBindValue(rng.bounded(20) == 0 ? QVariant(r.serial)
                                                : QVariant(QMetaType::fromType<int>()));
            ok = q.exec();
        }
        ok = ok && q.prepare(u"INSERT INTO EMPLOYEE (_id, LastName, EmployeeGroupID, IsRemoved, "
                             u"IsLocked) VALUES (?, ?, ?, ?, ?)"_s);
        // The condition tests ok as well, so the first failed insert ends the loop and the steps
        // after it are passed over.
        for (int i = 0; ok && i < kEmployees; ++i) {
            q.addBindValue(newUnbracedId());
            q.addBindValue(u"Сотрудник %1"_s.arg(i));
            q.addBindValue(all.at(rng.bounded(int(all.size()))));
            q.addBindValue(rng.bounded(20) == 0 ? 1 : 0);
            q.addBindValue(rng.bounded(33) == 0 ? 1 : 0);
            ok = q.exec();
        }
        ok = ok && q.prepare(u"INSERT INTO Vehicle (_id, Name, GroupID, IsRemoved, Islocked) "
                             u"VALUES (?, 'A001AA', ?, ?, 0)"_s);
        for (int i = 0; ok && i < kVehicles; ++i) {
            q.addBindValue(newUnbracedId());
            q.addBindValue(all.at(rng.bounded(int(all.size()))));
            q.addBindValue(rng.bounded(10) == 0 ? 1 : 0);
            ok = q.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    // The connection name may be removed only when db and q are gone, which is why they live in
    // the block above.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Members are initialised from top to bottom: directory, file name, then the build that uses both.
// The directory is deleted with the object when the process ends.
struct Sandbox10k {
    QTemporaryDir dir;
    QString file = dir.filePath(u"analyses.db"_s);
    bool ready = build(file);
};

Sandbox10k& sandbox() {
    static Sandbox10k s;
    return s;
}

// Reports the reason itself through SkipWithError, so a caller that gets false has only to return.
// The first call also builds the database, before any timed loop has begun.
bool openSandbox(benchmark::State& state, Connection& c) {
    if (!sandbox().ready) {
        state.SkipWithError("sandbox not built");
        return false;
    }
    const QString cs = state.range(0) == 1 ? SqliteOdbc::connectionString(sandbox().file)
                                           : Sandbox::connectionString(sandbox().file);
    if (cs.isEmpty() || !c.open(cs)) {
        state.SkipWithError("sandbox not opened");
        return false;
    }
    return true;
}

// Writes the tree depth first, parent before children, with a stack instead of recursion. Roots
// and children are pushed in reverse because takeLast removes from the end: roots A and B with A1
// under A come out as A, A1, B.
QStringList treeLines(const GroupStructure& g) {
    QStringList out;
    QList<std::pair<int, int>> pending;
    for (auto it = g.roots().crbegin(); it != g.roots().crend(); ++it)
        pending.append({*it, 0});
    while (!pending.isEmpty()) {
        const auto [n, depth] = pending.takeLast();
        const StructureNode& node = g.nodes()[n];
        // Indentation of two blanks per level puts the depth into the compared text, so a node
        // under the wrong parent shows up as a difference even when its name is right. The picture
        // number is compared in the same way.
        out.append(QString(depth * 2, u' ') + node.text() + u" #"_s +
                   QString::number(node.picture()));
        for (auto it = node.children.crbegin(); it != node.children.crend(); ++it)
            pending.append({*it, depth + 1});
    }
    return out;
}

// The total is appended as a last row, the form in which the reference returns its head counts, so
// one comparison covers names, counts, order and total.
QList<std::pair<QString, int>> tableRows(const HeadCountTable& t) {
    QList<std::pair<QString, int>> out;
    for (const auto& r : t.rows)
        out.append({r.name, r.count});
    out.append({u"ВСЕГО:"_s, t.total});
    return out;
}

NullEventPump g_pump;
NullProgress g_progress;
NullDialogs g_dialogs;

void StructureTreeInMemory(benchmark::State& state) {
    Connection c;
    if (!openSandbox(state, c))
        return;
    GroupStructure g(c, g_pump, g_progress);
    g.analyse();
    // Compared once before the loop, so the reference's queries count neither in the time nor in
    // the counter.
    if (treeLines(g) != GroupWalkReference::structureTree(c, {})) {
        g_differs = true;
        state.SkipWithError("tree differs from the per-group walk");
        return;
    }
    qint64 queries = 0;
    for (auto _ : state) {
        const qint64 before = c.statementCount();
        // Repeats the whole analysis on the same object; the node count reported below is that of
        // the last pass.
        g.analyse();
        queries += c.statementCount() - before;
    }
    state.counters["queries"] = double(queries) / double(state.iterations());
    state.counters["nodes"] = double(g.nodes().size());
}

void StructureTreePerGroupWalk(benchmark::State& state) {
    Connection c;
    if (!openSandbox(state, c))
        return;
    qint64 queries = 0;
    int nodes = 0;
    for (auto _ : state) {
        const qint64 before = c.statementCount();
        nodes = int(GroupWalkReference::structureTree(c, {}).size());
        queries += c.statementCount() - before;
    }
    state.counters["queries"] = double(queries) / double(state.iterations());
    state.counters["nodes"] = nodes;
}

// The top department with the most members below it.
int biggestRoot(DepartmentReport& r) {
    // Starting from -1 lets a department with a total of 0 be chosen, and on a tie the first one
    // stays: totals 0, 7, 7 give the second root. With no roots the result is -1, which callers
    // must check before using it as an index.
    int best = -1, most = -1;
    for (int root : r.roots()) {
        // Overwrites the report's table for each root, so afterwards the table belongs to the last
        // root tried and not to the one returned.
        r.headCounts(root);
        if (r.table().total > most) {
            most = r.table().total;
            best = root;
        }
    }
    return best;
}

void HeadCountsInMemory(benchmark::State& state) {
    Connection c;
    if (!openSandbox(state, c))
        return;
    bool stop = false;
    DepartmentReport r(c, g_pump, g_progress, g_dialogs, stop, {});
    r.analyse();
    const int root = biggestRoot(r);
    if (root < 0) {
        state.SkipWithError("no department");
        return;
    }
    // Needed again because biggestRoot leaves another root's table behind; without it the
    // comparison could set one department against another.
    r.headCounts(root);
    const DepartmentNode& d = r.nodes()[root];
    if (tableRows(r.table()) != GroupWalkReference::headCounts(c, d.id, d.name)) {
        g_differs = true;
        state.SkipWithError("head counts differ from the per-group walk");
        return;
    }
    qint64 queries = 0;
    for (auto _ : state) {
        const qint64 before = c.statementCount();
        // The analyse call stays outside the loop, so time and query counter describe one head
        // count on a structure already loaded.
        r.headCounts(root);
        queries += c.statementCount() - before;
    }
    state.counters["queries"] = double(queries) / double(state.iterations());
    state.counters["total"] = r.table().total;
    state.counters["rows"] = double(r.table().rows.size());
}

void HeadCountsPerGroupWalk(benchmark::State& state) {
    Connection c;
    if (!openSandbox(state, c))
        return;
    bool stop = false;
    DepartmentReport r(c, g_pump, g_progress, g_dialogs, stop, {});
    r.analyse();
    const int root = biggestRoot(r);
    if (root < 0) {
        state.SkipWithError("no department");
        return;
    }
    const DepartmentNode d = r.nodes()[root];
    qint64 queries = 0;
    int total = 0;
    for (auto _ : state) {
        const qint64 before = c.statementCount();
        // The last row of the reference is the total, as the comparison with tableRows in
        // HeadCountsInMemory requires.
        total = GroupWalkReference::headCounts(c, d.id, d.name).last().second;
        queries += c.statementCount() - before;
    }
    state.counters["queries"] = double(queries) / double(state.iterations());
    state.counters["total"] = total;
}

BENCHMARK(StructureTreeInMemory)->ArgName("odbc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The walk is held to one iteration, while the in-memory benchmark above lets the library choose
// how many it needs.
BENCHMARK(StructureTreePerGroupWalk)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HeadCountsInMemory)->ArgName("odbc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HeadCountsPerGroupWalk)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_differs)
        std::fputs("an in-memory build differs from the per-group walk\n", stderr);
    // Differences in either analysis end in exit code 1, after the reports of all selected
    // benchmarks have been written.
    return g_differs ? 1 : 0;
}
