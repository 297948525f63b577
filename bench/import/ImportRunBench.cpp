// The import command on 10,000 rows (names, group path, position, personnel number, two
// keys with periods, schedule, access level) into a fresh sandbox on disk, then the same
// rows again into that sandbox (all recognised). Counters: rows per second, statements
// per row and the peak resident set, for QSQLITE and QODBC over the SQLite ODBC driver.
#include "KordonixDB/Sandbox.h"
#include "commands/Workspace.h"
#include "import/ImportRun.h"
#include "shell/AppPaths.h"
#include "support/SqliteOdbc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 10000;

QString odbcConnectionString(const QString& file) {
    return SqliteOdbc::connectionString(file);
}

void fillTable(Workspace& ws) {
    using F = FieldCatalogue;
    const QList<int> mapping{F::FullName,  F::TabNumber, F::GroupPath,    F::Position,
                             F::Key1,      F::Key1Start, F::Key1End,      F::Key2,
                             F::Key2Start, F::Key2End,   F::WorkSchedule, F::AccessLevel};
    ws.table.resize(int(mapping.size()), kRows + 1);
    for (int c = 0; c < mapping.size(); ++c)
        ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
    for (int i = 0; i < kRows; ++i) {
        const int r = i + 1;
        const QStringList cells{u"Сотрудник%1 Имя Отчество"_s.arg(i),
                                QString::number(i + 1),
                                u"Завод&Цех %1&Участок %2"_s.arg(i % 20).arg(i % 7),
                                u"Должность %1"_s.arg(i % 50),
                                QString::number(3000000 + 2 * i),
                                u"01.01.2025"_s,
                                u"31.12.2027"_s,
                                QString::number(3000001 + 2 * i),
                                u"01.01.2025"_s,
                                u"31.12.2026"_s,
                                u"График %1"_s.arg(i % 5),
                                u"Уровень %1"_s.arg(i % 10)};
        for (int c = 0; c < cells.size(); ++c)
            ws.table.setCell(c, r, cells[c]);
    }
    for (Selector* s : {&ws.options.DateFormat, &ws.options.key1Format, &ws.options.key2Format}) {
        s->add(u"0"_s, u"0"_s);
        s->current = 0;
    }
}

long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void ImportRows(benchmark::State& state) {
    const bool odbc = state.range(0) == 1;
    const bool second = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        AppPaths::setExecutableDir(dir.path());
        const QString file = dir.filePath(u"acs.db"_s);
        Workspace ws;
        const QString cs =
            odbc ? odbcConnectionString(file) : KordonixDB::Sandbox::connectionString(file);
        if (!KordonixDB::Sandbox::create(file, true) || cs.isEmpty() || !ws.db.open(cs)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        fillTable(ws);
        ws.state.AutoMode = true; // no working-set trim, as unattended
        if (second)
            ImportRun::run(ws);
        ws.log.clear();
        const qint64 before = ws.db.statementCount();
        QElapsedTimer t;
        t.start();
        state.ResumeTiming();
        ImportRun::run(ws);
        state.PauseTiming();
        const double seconds = t.nsecsElapsed() / 1e9;
        state.counters["rows_per_second"] = kRows / seconds;
        state.counters["statements_per_row"] = double(ws.db.statementCount() - before) / kRows;
        state.counters["peak_rss_MB"] = peakKilobytes() / 1024.0;
        state.ResumeTiming();
    }
}

BENCHMARK(ImportRows)
    ->ArgNames({"odbc", "recognised"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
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
