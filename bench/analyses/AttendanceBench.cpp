// The attendance analysis on a sandbox of 20,000 employees in 200 groups with 2,000,000
// passages in `log`, in each mode, against the per-employee query pattern (one passage
// query per employee, ten rows newest first) measured in the same run; and the
// absent-from-list analysis with a list of 20,000 numbers. Through QSQLITE.
//
// Two sandboxes: `log` as the sandbox creates it (no index), where one per-employee query
// scans the whole table, so that pattern is timed on its first 200 employees and scaled
// to the scope; and a copy with an index on log (EmployeeID, DateTime), where both run in
// full. Counters: queries issued, employees listed; the ratios are printed at the end.
#include "KordonixDB/AnalysisQueries.h"
#include "KordonixDB/Statement.h"
#include "analyses/AbsentFromList.h"
#include "analyses/Attendance.h"
#include "database/Sandbox.h"
#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEmployees = 20000;
constexpr int kGroups = 200; // 10 roots with 19 children each
constexpr int kPassages = 2000000;
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 0));

// Built once per process: every 50th employee never passes; employee e's newest passage
// lies e % 90 days back, older ones every two days before it.
QTemporaryDir& benchDir() {
    static QTemporaryDir dir;
    return dir;
}

QString buildSandbox() {
    QTemporaryDir& dir = benchDir();
    {
        const QString f = dir.filePath(u"acs.db"_s);
        if (!KordonixDB::Sandbox::create(f, false))
            return QString();
        const QString name = u"bench-fill"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(f);
            db.open();
            QSqlQuery q(db);
            // Numbers joined in, not arg(): the printf formats hold "%0".
            const QString groups = QString::number(kGroups),
                          employees = QString::number(kEmployees);
            const QStringList fill{
                u"WITH RECURSIVE g(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM g WHERE n < "_s +
                    QString::number(kGroups - 1) +
                    u") INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved) SELECT "
                    "printf('10000000-0000-0000-0000-%012d', n), CASE WHEN n < 10 THEN NULL ELSE "
                    "printf('10000000-0000-0000-0000-%012d', n % 10) END, 'Группа ' || n, 0 "
                    "FROM g"_s,
                u"WITH RECURSIVE e(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM e WHERE n < "_s +
                    QString::number(kEmployees - 1) +
                    u") INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, "
                    "EmployeeGroupID, TableNumber) SELECT "
                    "printf('90000000-0000-0000-0000-%012d', n), 'Фамилия' || printf('%05d', n), "
                    "'Имя', 'Отчество', printf('10000000-0000-0000-0000-%012d', n % "_s +
                    groups + u"), n + 1 FROM e"_s,
                u"INSERT INTO log (DateTime, EmployeeID) WITH RECURSIVE s(n) AS (SELECT 0 UNION "
                "ALL SELECT n + 1 FROM s WHERE n < "_s +
                    QString::number(kPassages - 1) + u"), p(n, e) AS (SELECT n, CASE WHEN n % "_s +
                    employees + u" % 50 = 0 THEN n % "_s + employees + u" + 1 ELSE n % "_s +
                    employees +
                    u" END FROM s) SELECT strftime('%Y-%m-%d %H:%M:%S', '2024-03-15 07:00:00', "
                    "'-' || ((e % 90) + (n / "_s +
                    employees +
                    u") * 2) || ' days', '-' || (n % 7) || ' hours'), "
                    "printf('90000000-0000-0000-0000-%012d', e) FROM p"_s,
                u"ANALYZE"_s,
            };
            for (const QString& s : fill)
                if (!q.exec(s)) {
                    std::fprintf(stderr, "fill failed: %s\n", qPrintable(q.lastError().text()));
                    return QString();
                }
        }
        QSqlDatabase::removeDatabase(name);
        return f;
    }
}

// [0]: log without an index, [1]: the same data with one. Empty when not built.
const QString& sandboxFile(bool indexed = false) {
    static const QList<QString> files = [] {
        const QString plain = buildSandbox();
        if (plain.isEmpty())
            return QList<QString>{QString(), QString()};
        const QString copy = benchDir().filePath(u"indexed.db"_s);
        QFile::copy(plain, copy);
        const QString name = u"bench-index"_s;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(copy);
            QSqlQuery q(db);
            ok = db.open() &&
                 q.exec(u"CREATE INDEX log_Employee_DateTime ON log (EmployeeID, DateTime)"_s) &&
                 q.exec(u"ANALYZE"_s);
        }
        QSqlDatabase::removeDatabase(name);
        return QList<QString>{plain, ok ? copy : QString()};
    }();
    return files[indexed ? 1 : 0];
}

constexpr int kSampled = 200; // per-employee queries timed without an index

struct Run {
    QTemporaryDir dir;
    Workspace ws;
    Run(int mode, bool indexed) {
        AppPaths::setExecutableDir(dir.path());
        Clock::setSource([] { return kNow; });
        ws.db.open(KordonixDB::Sandbox::connectionString(sandboxFile(indexed)));
        ws.options.ParentGr.add(u"-- Не назначенна --"_s, u"0"_s);
        ws.options.ParentGr.current = 0;
        ws.options.DateFind = mode == 1;
        ws.options.LastFind = mode == 2;
        ws.options.PeriodFind = mode == 3;
        ws.options.Period = 30;
        ws.options.AnalysisDate = QDateTime(QDate(2024, 2, 1), QTime(12, 0));
    }
    ~Run() {
        Clock::setSource({});
        AppPaths::setExecutableDir({});
    }
};

using Key = std::pair<int, bool>;           // mode, indexed
std::map<Key, double> g_analysis, g_perEmp; // seconds for the whole scope

// The per-employee pattern on the first `limit` employees of the scope: one passage query
// each with the mode's condition, listed as the analysis lists (a passage found in mode 2,
// none found in modes 1 and 3).
int perEmployee(Workspace& ws, int mode, int limit) {
    using namespace KordonixDB;
    const QList<TAnalysisEmployee> scope = LoadEmployeesInScope(ws.db, std::nullopt);
    const Attendance::Mode m = Attendance::modeOf(ws.options);
    const std::optional<QDateTime> from = Attendance::boundary(ws.options, m, Clock::now());
    const QString condition =
        mode == 2 ? u"WHERE EmployeeID=:Id"_s : u"WHERE EmployeeID=:Id and DateTime>=:From"_s;
    int listed = 0;
    for (qsizetype i = 0; i < scope.size() && i < limit; ++i) {
        const TAnalysisEmployee& e = scope[i];
        ws.pump().processEvents();
        Statement st(ws.db);
        st.sql(u"SELECT DateTime, EmployeeID\nFROM log\n"_s + condition +
               u"\nORDER BY DateTime DESC LIMIT 10"_s)
            .guid(u"Id"_s, e.id);
        if (from)
            st.text(u"From"_s, from->toString(u"yyyy-MM-dd hh:mm:ss"_s));
        const bool found = st.open() > 0;
        const QString date = found ? st.textAt(0, u"DateTime"_s) : QString();
        if (found == (mode == 2)) {
            ws.candidates.AddCandidateRow(date.left(10), e.lastName, e.firstName, e.secondName,
                                          e.tabNumber, e.groupName, e.id, CandidateList::kBlock);
            ++listed;
        }
    }
    ws.candidates.sortByDate();
    return listed;
}

void AttendanceAnalysis(benchmark::State& state) {
    const int mode = int(state.range(0));
    const bool indexed = state.range(1) == 1;
    if (sandboxFile(indexed).isEmpty()) {
        state.SkipWithError("sandbox not built");
        return;
    }
    for (auto _ : state) {
        Run r(mode, indexed);
        const qint64 before = r.ws.db.statementCount();
        QElapsedTimer t;
        t.start();
        Attendance::run(r.ws);
        g_analysis[{mode, indexed}] = t.nsecsElapsed() / 1e9;
        state.counters["queries"] = double(r.ws.db.statementCount() - before);
        state.counters["listed"] = double(r.ws.candidates.rows().size());
    }
}

void PerEmployeeQueries(benchmark::State& state) {
    const int mode = int(state.range(0));
    const bool indexed = state.range(1) == 1;
    if (sandboxFile(indexed).isEmpty()) {
        state.SkipWithError("sandbox not built");
        return;
    }
    const int limit = indexed ? kEmployees : kSampled;
    for (auto _ : state) {
        Run r(mode, indexed);
        const qint64 before = r.ws.db.statementCount();
        QElapsedTimer t;
        t.start();
        const int listed = perEmployee(r.ws, mode, limit);
        g_perEmp[{mode, indexed}] = t.nsecsElapsed() / 1e9 * kEmployees / limit;
        state.counters["queries"] = double(r.ws.db.statementCount() - before);
        state.counters["listed"] = listed;
        state.counters["employees"] = limit;
    }
}

BENCHMARK(AttendanceAnalysis)
    ->ArgNames({"mode", "indexed"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PerEmployeeQueries)
    ->ArgNames({"mode", "indexed"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void AbsentFromList20000(benchmark::State& state) {
    if (sandboxFile().isEmpty()) {
        state.SkipWithError("sandbox not built");
        return;
    }
    for (auto _ : state) {
        Run r(1, false);
        Workspace& ws = r.ws;
        ws.table.resize(1, kEmployees + 1);
        ws.table.setCell(0, 0, ws.catalogue.text(FieldCatalogue::TabNumber));
        for (int i = 0; i < kEmployees; ++i) // every other employee is in the list
            ws.table.setCell(0, i + 1, QString::number(2 * i + 1));
        ws.state.AutoMode = true; // no window
        AbsentFromList::run(ws);
        state.counters["candidates"] = double(ws.candidates.rows().size());
    }
}

BENCHMARK(AbsentFromList20000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    sandboxFile(); // built before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [key, seconds] : g_analysis)
        if (g_perEmp.count(key))
            std::printf("mode %d, log %s: analysis %.3f s, per-employee queries %.3f s%s, "
                        "%.1fx faster\n",
                        key.first, key.second ? "indexed" : "without index", seconds, g_perEmp[key],
                        key.second ? "" : " (scaled from 200 employees)", g_perEmp[key] / seconds);
    return 0;
}
