// In-process reader costs on generated input (no files): CSV splitting and the XLSX
// value conversions. Whole-file figures against the peers come from run.sh.
#include "source/WorkingTable.h"
#include "source/readers/SpreadsheetValues.h"
#include "source/readers/csv/CsvReader.h"

#include <QByteArray>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Each row has seven fields, one quoted with the separator inside it and two with multi-byte UTF-8
// text, so splitting cannot just cut at every semicolon. The leading number keeps six digits up to
// 900,000 rows, which keeps the rows equally long.
QByteArray csvRows(int rows) {
    QByteArray out;
    for (int i = 0; i < rows; ++i)
        out += QByteArray::number(100000 + i) +
               ";\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2;\"quoted; field\";12.07.1990;"
               "+7 (900) 123-45-67;user@example.ru;\xd1\x83\xd0\xbb. "
               "\xd0\x9b\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xbd\xd0\xb0\r\n";
    return out;
}

void CsvLoad(benchmark::State& state) {
    const QByteArray input = csvRows(int(state.range(0)));
    for (auto _ : state) {
        // A fresh table per iteration, so its growth and release are part of the time.
        WorkingTable t;
        CsvReader::loadBytes(input, t);
        benchmark::DoNotOptimize(t.rowCount());
    }
    // Turns the time into bytes per second over all iterations.
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(CsvLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

// KX_BENCH_CSV=FILE: FILE read through loadDevice with every cell touched, as kxload does.
void CsvFile(benchmark::State& state) {
    const char* path = std::getenv("KX_BENCH_CSV");
    if (!path) {
        state.SkipWithError("KX_BENCH_CSV not set");
        return;
    }
    for (auto _ : state) {
        // Reopened in each iteration so that every load starts at the first byte.
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            state.SkipWithError("cannot open KX_BENCH_CSV");
            return;
        }
        WorkingTable t;
        CsvReader::loadDevice(file, t);
        // The sum gives the cell reads a result the compiler must keep.
        long long chars = 0;
        for (int r = 0; r < t.rowCount(); ++r)
            for (int c = 0; c < t.columnCount(); ++c)
                chars += t.cellView(c, r).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(CsvFile)->Unit(benchmark::kMillisecond);

void GeneralNumber(benchmark::State& state) {
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpreadsheetValues::generalValue(v, u","));
        // The value moves on each time (1234.5678, then 1234.9378), so one input is not converted
        // over and over.
        v += 0.37;
    }
}
BENCHMARK(GeneralNumber);

} // namespace

BENCHMARK_MAIN();
