// Group path maps on a sandbox of 10,000 groups six levels deep: LoadGroupPathMap (one
// query) against the walk that queries each group's children, measured in the same run
// and checked to give the same maps line for line; then EnsureGroupPath resolving
// 100,000 paths of which 1% end in a new level. QSQLITE and QODBC over the SQLite ODBC
// driver.
#include "KordonixDB/Connection.h"
#include "KordonixDB/Conversions.h"
#include "KordonixDB/Groups.h"
#include "KordonixDB/Statement.h"
#include "database/Sandbox.h"
#include "support/SqliteOdbc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

// Two benchmarks fill the connection's two path maps, one with LoadGroupPathMap and one with
// perGroupWalk, and both open the same database file, built on first use and kept for the process.
// The third resolves paths with EnsureGroupPath, which adds groups, so each of its iterations
// works on its own copy of that file. Argument 0 selects QSQLITE and 1 selects ODBC. Statement
// counts come from differences of the connection's running counter. A mismatch between the maps is
// kept in a global flag that main turns into the exit code.
constexpr int kLevelSizes[] = {10, 40, 150, 600, 2200, 7000}; // 10,000 groups
constexpr int kPaths = 100000;
constexpr int kNewPaths = kPaths / 100;
// Set before the timed loop when the maps disagree and read by main after the run. It is needed
// because SkipWithError marks the benchmark's own report and leaves the exit code alone.
bool g_mapsDiffer = false;

QString odbcConnectionString(const QString& file) {
    return SqliteOdbc::connectionString(file);
}

// The tree: random parents on the level above, rows inserted in shuffled order so that
// siblings are not adjacent; 2% removed, some leaf names ending in a blank. ParentID is
// indexed so that the reference walk is not a table scan per group.
bool buildTree(const QString& file) {
    if (!Sandbox::create(file, false))
        return false;
    const QString name = u"kx-bench-groups"_s;
    // Carries the first failure through the rest of the build: later steps are joined with && or
    // test it, so nothing more is inserted once one has failed.
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        ok = db.open();
        // A fixed seed repeats the tree's shape, the removed flags and the row order in each run,
        // so timings from different runs compare like with like.
        QRandomGenerator rng(20240501);
        struct Row {
            QString id, parent, name;
            int removed;
        };
        QList<Row> rows;
        QStringList previous;
        int serial = 0;
        // The first level finds previous empty and so gets no parents. After that each group draws
        // one parent from the level just built: the 40 groups of the second level share the 10
        // roots, and some parents may stay childless.
        for (int size : kLevelSizes) {
            QStringList level;
            for (int i = 0; i < size; ++i) {
                const QString id = newUnbracedId();
                const QString parent =
                    previous.isEmpty() ? QString() : previous.at(rng.bounded(int(previous.size())));
                QString n = u"Группа %1"_s.arg(++serial);
                // The last level is recognised by the 2,200 groups above it. It holds serials 3001
                // to 10000, of which 412 are multiples of 17, so 412 leaf names get the blank.
                if (serial % 17 == 0 && previous.size() == kLevelSizes[4])
                    n += u" "_s; // leaves only: a level ending in a blank is never found again by
                                 // path

                rows.append({id, parent, n, rng.bounded(50) == 0 ? 1 : 0});
                level.append(id);
            }
            previous = level;
        }
        // Fisher-Yates shuffle: the bound i + 1 lets a row stay where it is, which an even shuffle
        // needs. Parents may then be inserted after their children.
        for (qsizetype i = rows.size() - 1; i > 0; --i)
            rows.swapItemsAt(i, rng.bounded(int(i + 1)));
        QSqlQuery q(db);
        // One transaction covers the index and all inserts; without it SQLite would commit each of
        // the 10,000 rows on its own.
        ok = ok && db.transaction() &&
             q.exec(u"CREATE INDEX EmployeeGroup_Parent ON EmployeeGroup (ParentID)"_s) &&
             q.prepare(
                 u"INSERT INTO EmployeeGroup (_id, ParentID, Name, CreationDateTime, "
                 u"ModificationDateTime, "
                 "IsRemoved) VALUES (?, ?, ?, '2024-01-01 00:00:00', '2024-01-01 00:00:00', ?)"_s);
        for (const Row& r : rows) {
            if (!ok)
                break;
            q.addBindValue(r.id);
            // A root is stored with a real NULL, since the walk finds its roots with "ParentID is
            // NULL".
            q.addBindValue(r.parent.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                              : QVariant(r.parent));
            q.addBindValue(r.name);
            q.addBindValue(r.removed);
            ok = q.exec();
        }
        // Commits only a complete tree. After a failure the result is false, which becomes
        // Sandbox10k::ready and makes the benchmarks skip.
        ok = ok && db.commit();
        db.close();
    }
    // Comes after the inner block because Qt wants no QSqlDatabase or QSqlQuery object still using
    // a connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The reference: a query for the roots, then one per group for its children.
void walkChildren(Connection& c, const QString& parentId, const QString& parentPath) {
    Statement st(c);
    // The filter on IsRemoved applies at each level, so a removed group is never descended into
    // and groups below it stay out of the maps even when they are not removed themselves.
    const int n =
        st.sql(u"SELECT * FROM EmployeeGroup WHERE IsRemoved = 0 AND ParentID = :ParentID"_s)
            .guid(u"ParentID"_s, parentId)
            .open();
    QList<std::pair<QString, QString>> children;
    for (int i = 0; i < n; ++i)
        children.append({st.guidAt(i, u"_id"_s), parentPath + u"&"_s + st.textAt(i, u"Name"_s)});
    // The maps get the trimmed path, but the raw one is passed down as the prefix for the next
    // level. A child "Группа 11" of root "Группа 1" is entered as "Группа 1&Группа 11".
    for (const auto& [id, path] : children) {
        c.lists().GroupIdsByPath.add(TrimText(path), id);
        c.lists().GroupPathsById.add(id, TrimText(path));
        walkChildren(c, id, path);
    }
}

// Clears both maps first, so that repeated calls in the timed loop replace the entries instead of
// piling them up. It runs one query for the roots and one for each group reached, leaves included.
void perGroupWalk(Connection& c) {
    c.lists().GroupIdsByPath.clear();
    c.lists().GroupPathsById.clear();
    Statement st(c);
    const int n =
        st.sql(u"SELECT * from EmployeeGroup where IsRemoved=0 and ParentID is NULL"_s).open();
    for (int i = 0; i < n; ++i) {
        const QString id = st.guidAt(i, u"_id"_s), name = st.textAt(i, u"Name"_s);
        c.lists().GroupIdsByPath.add(TrimText(name), id);
        c.lists().GroupPathsById.add(id, TrimText(name));
        walkChildren(c, id, name);
    }
}

// The order of the members matters: initialisers run in order of declaration, so the directory
// must exist before the file name is formed, and the name before the tree is built.
struct Sandbox10k {
    QTemporaryDir dir;
    QString file = dir.filePath(u"groups.db"_s);
    bool ready = buildTree(file);
};

// The static is built on the first call and then shared. The library may call a benchmark function
// several times while it settles on an iteration count, and the tree is not rebuilt for that.
Sandbox10k& sandbox() {
    static Sandbox10k s;
    return s;
}

// On false the benchmark has already been marked as skipped, and the caller must return without
// entering its loop.
bool openSandbox(benchmark::State& state, Connection& c) {
    if (!sandbox().ready) {
        state.SkipWithError("sandbox not built");
        return false;
    }
    const QString cs = state.range(0) == 1 ? odbcConnectionString(sandbox().file)
                                           : Sandbox::connectionString(sandbox().file);
    if (cs.isEmpty() || !c.open(cs)) {
        state.SkipWithError("sandbox not opened");
        return false;
    }
    return true;
}

void LoadGroupPathMapOneQuery(benchmark::State& state) {
    Connection c;
    if (!openSandbox(state, c))
        return;
    // Same maps as the reference walk, line for line.
    perGroupWalk(c);
    // Taken by value, because the next call refills the lists of the same connection and would
    // otherwise overwrite what it is compared with.
    const LookupLists reference = c.lists();
    LoadGroupPathMap(c);
    if (!(c.lists().GroupIdsByPath == reference.GroupIdsByPath) ||
        !(c.lists().GroupPathsById == reference.GroupPathsById)) {
        g_mapsDiffer = true;
        state.SkipWithError("maps differ from the per-group walk");
        return;
    }
    // Summed over the iterations and divided by their number afterwards, so the counter is an
    // average per load however many iterations the library chooses.
    qint64 queries = 0;
    for (auto _ : state) {
        const qint64 before = c.statementCount();
        LoadGroupPathMap(c);
        queries += c.statementCount() - before;
    }
    state.counters["queries"] = double(queries) / double(state.iterations());
    state.counters["paths"] = c.lists().GroupIdsByPath.count();
}

void LoadGroupPathMapPerGroupWalk(benchmark::State& state) {
    Connection c;
    if (!openSandbox(state, c))
        return;
    qint64 queries = 0;
    for (auto _ : state) {
        const qint64 before = c.statementCount();
        perGroupWalk(c);
        queries += c.statementCount() - before;
    }
    state.counters["queries"] = double(queries) / double(state.iterations());
    state.counters["paths"] = c.lists().GroupIdsByPath.count();
}

// 99% known paths (every second one in another letter case), 1% ending in a new level.
void EnsureGroupPath100k(benchmark::State& state) {
    double seconds = 0;
    qint64 statements = 0, created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString copy = dir.filePath(u"groups.db"_s);
        Connection c;
        if (!sandbox().ready || !QFile::copy(sandbox().file, copy)) {
            state.SkipWithError("sandbox not copied");
            return;
        }
        const QString cs =
            state.range(0) == 1 ? odbcConnectionString(copy) : Sandbox::connectionString(copy);
        if (cs.isEmpty() || !c.open(cs)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        LoadGroupPathMap(c);
        const auto& known = c.lists().GroupIdsByPath.items();
        QRandomGenerator rng(7);
        QStringList paths;
        paths.reserve(kPaths);
        for (int i = 0; i < kPaths; ++i) {
            const QString& p = known.at(rng.bounded(int(known.size()))).name;
            if (i % 100 == 99)
                paths.append(p + u"&Новая %1"_s.arg(i));
            else
                paths.append(i % 2 ? p.toUpper() : p);
        }
        const int groupsBefore = c.lists().GroupIdsByPath.count();
        const qint64 before = c.statementCount();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        int resolved = 0;
        for (const QString& p : paths)
            resolved += EnsureGroupPath(c, p)->isEmpty() ? 0 : 1;
        seconds += t.nsecsElapsed() / 1e9;
        state.PauseTiming();
        if (resolved != kPaths)
            state.SkipWithError("a path did not resolve");
        if (c.statementCount() - before != c.lists().GroupIdsByPath.count() - groupsBefore)
            state.SkipWithError("a statement ran for a level that exists");
        statements += c.statementCount() - before;
        created += c.lists().GroupIdsByPath.count() - groupsBefore;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["statements"] = double(statements) / runs;
    state.counters["new_levels"] = double(created) / runs;
    state.counters["paths_per_second"] = runs * kPaths / seconds;
}

BENCHMARK(LoadGroupPathMapOneQuery)->ArgName("odbc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadGroupPathMapPerGroupWalk)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EnsureGroupPath100k)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before it can load SQL driver plugins, so it comes ahead of
    // the benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_mapsDiffer)
        std::fputs("LoadGroupPathMap differs from the per-group walk\n", stderr);
    // A non-zero exit code lets a calling script notice differing maps without parsing the report.
    return g_mapsDiffer ? 1 : 0;
}
