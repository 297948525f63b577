// Inserting employees with two keys each through the routines, as the import does
// (search by personnel number on, keys reassigned), into a fresh sandbox on disk.
// Counters: statements per employee and employees per second, for QSQLITE and for
// QODBC over the SQLite ODBC driver.
#include "KordonixDB/Connection.h"
#include "KordonixDB/Employees.h"
#include "database/Sandbox.h"
#include "support/SqliteOdbc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each iteration creates a database in its own temporary directory, opens it through the driver
// chosen by the argument (1 for ODBC) and passes 10,000 generated employees one by one to
// InsertEmployee. A stopwatch and the connection's statement counter enclose just the insert loop,
// and their sums become the two counters.
constexpr int kEmployees = 10000;

QString odbcConnectionString(const QString& file) {
    return SqliteOdbc::connectionString(file);
}

void InsertEmployeesWithTwoKeys(benchmark::State& state) {
    const bool odbc = state.range(0) == 1;
    double seconds = 0;
    qint64 statements = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"acs.db"_s);
        if (!KordonixDB::Sandbox::create(file, true)) {
            state.SkipWithError("sandbox not created");
            return;
        }
        KordonixDB::Connection c;
        const QString cs =
            odbc ? odbcConnectionString(file) : KordonixDB::Sandbox::connectionString(file);
        if (cs.isEmpty() || !c.open(cs)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        const qint64 before = c.statementCount();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kEmployees; ++i) {
            KordonixDB::TUserData u;
            u.LASTNAME = u"Сотрудник %1"_s.arg(i);
            u.FIRSTNAME = u"Имя"_s;
            u.TabNumber = QString::number(i + 1);
            u.Groupid = u"{10000000-0000-0000-0000-000000000011}"_s;
            u.key = QString::number(1000000 + 2 * i);
            u.key2 = QString::number(1000001 + 2 * i);
            u.KeyStart = u"01.01.2024"_s;
            u.DateFormat = u"0"_s;
            if (KordonixDB::InsertEmployee(c, u,
                                           {.searchByTabNumber = true,
                                            .reassignKeys = true,
                                            .accessLevelsInherited = true,
                                            .workSchedulesInherited = true})
                    ->isEmpty()) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        seconds += t.nsecsElapsed() / 1e9;
        statements += c.statementCount() - before;
    }
    const double runs = double(state.iterations());
    state.counters["statements_per_employee"] = double(statements) / (runs * kEmployees);
    state.counters["employees_per_second"] = runs * kEmployees / seconds;
}

BENCHMARK(InsertEmployeesWithTwoKeys)
    ->ArgName("odbc")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
