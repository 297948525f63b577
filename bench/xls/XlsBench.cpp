// In-process timings: a whole sheet import of the fixture workbook and number-format
// rendering of the common formats.
#include "source/WorkingTable.h"
#include "source/readers/xls/NumberFormat.h"
#include "source/readers/xls/XlsReader.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

static void ImportFixture(benchmark::State& state) {
    // KX_XLS_FIXTURE must be defined by the build as a string literal. The workbook is read into
    // memory once, before the loop, so disk reads stay out of the time.
    QFile f(QStringLiteral(KX_XLS_FIXTURE));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state) {
        WorkingTable t;
        xls::importFromBytes(bytes, 1, t);
        benchmark::DoNotOptimize(t.rowCount());
    }
}
BENCHMARK(ImportFixture);

static void Render(benchmark::State& state, const char* code, double value) {
    // The locale and the format are built once outside the loop; only format() is timed.
    const xls::FormatLocale ru(QLocale(QLocale::Russian, QLocale::Russia));
    const xls::NumberFormat f(QString::fromUtf8(code), ru);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.format(value, false, ru));
}
// The name after Render labels the case. As a 1900-system serial date, 45000 is 15.03.2023.
BENCHMARK_CAPTURE(Render, date, "dd.mm.yyyy", 45000.0);
BENCHMARK_CAPTURE(Render, money, "#,##0.00", 123456.789);
BENCHMARK_CAPTURE(Render, percent, "0%", 0.75);
// Fifteen digits: beyond 32 bits, yet still exact in a double.
BENCHMARK_CAPTURE(Render, integer, "0", 123456789012345.0);
BENCHMARK_CAPTURE(Render, general, "General", 1234.5678);

BENCHMARK_MAIN();
