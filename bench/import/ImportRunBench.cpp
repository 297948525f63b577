// The import command into a fresh sandbox on disk, for QSQLITE and QODBC over the SQLite
// ODBC driver. Cases, 10,000 rows each unless they name their rows:
//   ImportRows: names, group path, position, personnel number, two keys with periods,
//     schedule, access level; then the same rows again into that sandbox (all recognised);
//     on QSQLITE also with a simulated round trip of 0.5 ms per statement sent, as a
//     server across a LAN adds;
//   ImportRowsOneKey: the row the statement target is set for (names, group path, position,
//     personnel number, one key with its period, schedule, access level: five statements a
//     new row), with and without the simulated round trip;
//   ImportRowsWithExtras: the same columns plus a phone, an e-mail, one additional field
//     and one photo file of 50 KB per row (photo mode "4");
//   ImportJournaled: ImportRows on QSQLITE, new rows and recognised unchanged ones, without
//     and with the change journal (a journal file in the sandbox's folder);
//   ImportVehicles: a vehicle table (plate, personnel number, brand, group) for the
//     employees imported before it, every plate new;
//   PreviewAgainstRun: 20,000 rows of ImportRows previewed ("Проверить без записи"), then
//     imported into the same sandbox; the preview's time over the run's (a ratio), for new
//     rows and for rows already imported.
// Counters: rows per second, statements per row and the case's own peak resident set. Each
// case checks what landed in the sandbox and fails instead of reporting a figure for a
// run that did not import its rows.
#include "KordonixDB/SqliteLibrary.h"
#include "database/Sandbox.h"
#include "import/ImportRun.h"
#include "import/PreviewRun.h"
#include "shell/AppPaths.h"
#include "support/SqliteOdbc.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <optional>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 10000; // the rows of a case unless it names its own
constexpr int kPreviewRows = 20000;
constexpr int kPhotoBytes = 50 * 1024;
const QString kNoteField = u"{30000000-0000-0000-0000-000000000002}"_s; // "Примечание"

using F = FieldCatalogue;

QList<int> baseMapping() {
    return {F::FullName, F::TabNumber, F::GroupPath, F::Position, F::Key1,         F::Key1Start,
            F::Key1End,  F::Key2,      F::Key2Start, F::Key2End,  F::WorkSchedule, F::AccessLevel};
}

QStringList baseCells(int i) {
    return {u"Сотрудник%1 Имя Отчество"_s.arg(i),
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
}

QList<int> oneKeyMapping() {
    return {F::FullName,  F::TabNumber, F::GroupPath,    F::Position,   F::Key1,
            F::Key1Start, F::Key1End,   F::WorkSchedule, F::AccessLevel};
}

QStringList oneKeyCells(int i) {
    QStringList cells = baseCells(i);
    cells.remove(7, 3); // the second key and its period
    return cells;
}

// Row 0 names each column's field; rows 1.. hold cells(i).
template <class Cells>
void fillTable(Workspace& ws, const QList<int>& mapping, Cells cells, int rows = kRows) {
    ws.table = WorkingTable();
    ws.table.resize(int(mapping.size()), rows + 1);
    for (int c = 0; c < mapping.size(); ++c)
        ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
    for (int i = 0; i < rows; ++i) {
        const QStringList row = cells(i);
        for (int c = 0; c < row.size(); ++c)
            ws.table.setCell(c, i + 1, row[c]);
    }
}

// A sandbox with its sample references, opened by the chosen driver, and the selectors an
// unattended run has.
struct Sandbox {
    QTemporaryDir dir;
    Workspace ws;
    int photoField = -1, noteField = -1;

    bool open(bool odbc) {
        AppPaths::setExecutableDir(dir.path());
        const QString file = dir.filePath(u"acs.db"_s);
        const QString cs =
            odbc ? SqliteOdbc::connectionString(file) : KordonixDB::Sandbox::connectionString(file);
        if (!KordonixDB::Sandbox::create(file, true) || cs.isEmpty() || !ws.db.open(cs))
            return false;
        for (Selector* s :
             {&ws.options.DateFormat, &ws.options.key1Format, &ws.options.key2Format}) {
            s->add(u"0"_s, u"0"_s);
            s->current = 0;
        }
        for (int m = 0; m <= 6; ++m)
            ws.options.ConditionalFotoRules.add(QString::number(m), QString::number(m));
        photoField = ws.catalogue.add(u"Фото сотрудника"_s);
        ws.state.PhotoContentIndex.add(QString::number(photoField), u"1"_s);
        noteField = ws.catalogue.add(u"Примечание"_s);
        ws.state.AddFieldIndex.add(QString::number(noteField), kNoteField);
        ws.state.AutoMode = true; // no working-set trim, as unattended
        return true;
    }
    ~Sandbox() { AppPaths::setExecutableDir({}); }

    long long count(const QString& sql) {
        QSqlQuery q(ws.db.database());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
};

// The peak resident set of one case: the high-water mark is reset (Linux) and the heap
// trimmed before it, so earlier cases do not show in its figure.
bool resetPeak() {
    malloc_trim(0);
    QFile f(u"/proc/self/clear_refs"_s);
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
double peakMegabytes() {
    QFile f(u"/proc/self/status"_s);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Times one run of the import over the table in `s.ws`; the counters of the case.
void timedRun(benchmark::State& state, Sandbox& s, int rows = kRows) {
    s.ws.log.clear();
    if (!resetPeak())
        state.SetLabel("peak since the process start");
    const qint64 before = s.ws.db.statementCount();
    QElapsedTimer t;
    t.start();
    state.ResumeTiming();
    ImportRun::run(s.ws);
    state.PauseTiming();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    state.counters["rows_per_second"] = rows / seconds;
    state.counters["us_per_row"] = seconds * 1e6 / rows;
    state.counters["statements_per_row"] = double(s.ws.db.statementCount() - before) / rows;
    state.counters["peak_rss_MB"] = peakMegabytes();
}

// Fails the case when `actual` is not what a complete run leaves.
bool expect(benchmark::State& state, const char* what, long long actual, long long expected) {
    if (actual == expected)
        return true;
    state.SkipWithError((std::string(what) + ": " + std::to_string(actual) + ", expected " +
                         std::to_string(expected))
                            .c_str());
    return false;
}

const QString kImported = u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Сотрудник%'"_s;

// One employee case: `keys` (1 or 2) keys per row, every row new or (`second`) imported
// once before the timed run.
void employeeCase(benchmark::State& state, bool odbc, bool second,
                  std::chrono::microseconds roundTrip, int rows, int keys, bool journal = false) {
    for (auto _ : state) {
        state.PauseTiming();
        Sandbox s;
        if (!s.open(odbc)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        if (keys == 1)
            fillTable(s.ws, oneKeyMapping(), oneKeyCells, rows);
        else
            fillTable(s.ws, baseMapping(), baseCells, rows);
        if (second)
            ImportRun::run(s.ws);
        if (journal)
            s.ws.journalFile = s.dir.filePath(u"kximport-journal.db"_s);
        s.ws.db.setSimulatedRoundTrip(roundTrip);
        timedRun(state, s, rows);
        s.ws.db.setSimulatedRoundTrip({});
        if (!expect(state, "employees", s.count(kImported), rows) ||
            !expect(state, "keys", s.count(u"SELECT count(*) FROM AcsKeys"_s), keys * rows) ||
            !expect(state, "schedule links",
                    s.count(u"SELECT count(*) FROM EmployeeWorkSchedule"_s), rows) ||
            !expect(state, "level links", s.count(u"SELECT count(*) FROM EmployeeAcsAccessLevel"_s),
                    rows) ||
            !expect(state, "new employees logged",
                    s.ws.log.contains(u"Перенесенно новых записей: "_s +
                                      QString::number(second ? 0 : rows)),
                    1))
            return;
        state.ResumeTiming();
    }
}

void ImportRows(benchmark::State& state) {
    employeeCase(state, state.range(0) == 1, state.range(1) == 1,
                 std::chrono::microseconds(state.range(2)),
                 state.range(3) > 0 ? int(state.range(3)) : kRows, 2);
}

void ImportRowsOneKey(benchmark::State& state) {
    employeeCase(state, false, false, std::chrono::microseconds(state.range(0)),
                 state.range(1) > 0 ? int(state.range(1)) : kRows, 1);
}

void ImportJournaled(benchmark::State& state) {
    employeeCase(state, false, state.range(0) == 1, {}, kRows, 2, state.range(1) == 1);
}
void ImportRowsWithExtras(benchmark::State& state) {
    const bool odbc = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        Sandbox s;
        if (!s.open(odbc)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        // One photo file of its own per row, found in the photo folder by the cell's name.
        const QString photos = s.dir.filePath(u"photos"_s);
        QDir().mkpath(photos);
        QByteArray photo(kPhotoBytes, 'p');
        photo[0] = char(0xFF);
        photo[1] = char(0xD8);
        for (int i = 0; i < kRows; ++i) {
            QFile f(photos + u"/%1.jpg"_s.arg(i));
            photo[2] = char(i), photo[3] = char(i >> 8); // no two alike
            if (!f.open(QIODevice::WriteOnly) || f.write(photo) != photo.size()) {
                state.SkipWithError("photo files not written");
                return;
            }
        }
        s.ws.state.FotoDir = photos + u'/';
        s.ws.options.ConditionalFotoRules.selectValue(u"4"_s);
        QList<int> mapping = baseMapping();
        mapping << F::Phone << F::Email << s.noteField << s.photoField;
        fillTable(s.ws, mapping, [](int i) {
            return baseCells(i) << u"8 (916) %1-%2-%3"_s.arg(100 + i % 900)
                                       .arg(i / 100 % 100, 2, 10, QChar(u'0'))
                                       .arg(i % 100, 2, 10, QChar(u'0'))
                                << u"user%1@example.ru"_s.arg(i) << u"Примечание %1"_s.arg(i)
                                << u"%1.jpg"_s.arg(i);
        });
        timedRun(state, s);
        if (!expect(state, "employees", s.count(kImported), kRows) ||
            !expect(state, "phones", s.count(u"SELECT count(*) FROM PhoneNumbers"_s), kRows) ||
            !expect(state, "e-mails", s.count(u"SELECT count(*) FROM EmailAddresses"_s), kRows) ||
            !expect(state, "field values",
                    s.count(u"SELECT count(*) FROM AdditionalFieldStringValues"_s), kRows) ||
            !expect(state, "photos",
                    s.count(u"SELECT count(*) FROM EmployeePhoto WHERE length(Photo) = %1"_s.arg(
                        kPhotoBytes)),
                    kRows))
            return;
        state.ResumeTiming();
    }
}

void ImportVehicles(benchmark::State& state) {
    const bool odbc = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        Sandbox s;
        if (!s.open(odbc)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        fillTable(s.ws, baseMapping(), baseCells);
        ImportRun::run(s.ws); // the employees the vehicles belong to
        s.ws.options.AddAuto = true;
        fillTable(s.ws, {F::VehicleNumber, F::TabNumber, F::VehicleBrand, F::GroupPath}, [](int i) {
            return QStringList{u"А%1ВС77"_s.arg(i, 5, 10, QChar(u'0')), QString::number(i + 1),
                               u"Марка %1"_s.arg(i % 30), u"Завод&Гараж"_s};
        });
        const long long vehiclesBefore = s.count(u"SELECT count(*) FROM Vehicle"_s);
        timedRun(state, s);
        if (!expect(state, "vehicles", s.count(u"SELECT count(*) FROM Vehicle"_s) - vehiclesBefore,
                    kRows) ||
            !expect(state, "links",
                    s.count(u"SELECT count(*) FROM Employee2Vehicles l JOIN EMPLOYEE e ON "
                            "e._id = l.EmployeeID WHERE e.LastName LIKE 'Сотрудник%'"_s),
                    kRows) ||
            !expect(state, "created logged",
                    s.ws.log.contains(u"Создано машин: "_s + QString::number(kRows)), 1))
            return;
        state.ResumeTiming();
    }
}

BENCHMARK(ImportRows)
    ->ArgNames({"odbc", "recognised", "round_trip_us", "rows"})
    ->Args({0, 0, 0, 0})
    ->Args({0, 1, 0, 0})
    ->Args({1, 0, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({0, 0, 500, 0})
    ->Args({0, 1, 500, 0})
    // The cost per row as the tables grow: 3,000 rows against 100,000.
    ->Args({0, 0, 0, 3000})
    ->Args({0, 0, 0, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(ImportRowsOneKey)
    ->ArgNames({"round_trip_us", "rows"})
    ->Args({0, 0})
    ->Args({0, 3000})
    ->Args({0, 100000})
    ->Args({500, 3000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(ImportJournaled)
    ->ArgNames({"recognised", "journal"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(ImportRowsWithExtras)
    ->ArgNames({"odbc"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(ImportVehicles)
    ->ArgNames({"odbc"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void PreviewAgainstRun(benchmark::State& state) {
    const bool odbc = state.range(0) == 1;
    const bool second = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        Sandbox s;
        if (!s.open(odbc)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        fillTable(s.ws, baseMapping(), baseCells, kPreviewRows);
        if (second)
            ImportRun::run(s.ws);
        const long long employeesBefore = s.count(kImported);
        s.ws.log.clear();
        if (!resetPeak())
            state.SetLabel("peak since the process start");
        QElapsedTimer t;
        t.start();
        state.ResumeTiming();
        const PreviewRun::Result preview = PreviewRun::run(s.ws);
        state.PauseTiming();
        const double previewSeconds = double(t.nsecsElapsed()) / 1e9;
        const double previewPeak = peakMegabytes();
        const QString outcome = second ? PreviewRecorder::kRecognised : PreviewRecorder::kCreated;
        if (!expect(state, "preview rows", preview.recorder ? preview.recorder->rows().size() : -1,
                    kPreviewRows) ||
            !expect(state, "rows previewed as expected", preview.recorder->counts().value(outcome),
                    kPreviewRows) ||
            !expect(state, "employees after the preview", s.count(kImported), employeesBefore))
            return;

        s.ws.log.clear();
        t.restart();
        ImportRun::run(s.ws);
        const double runSeconds = double(t.nsecsElapsed()) / 1e9;
        if (!expect(state, "employees after the run", s.count(kImported), kPreviewRows))
            return;
        state.counters["preview_s"] = previewSeconds;
        state.counters["run_s"] = runSeconds;
        state.counters["preview_over_run"] = previewSeconds / runSeconds;
        state.counters["preview_rows_per_second"] = kPreviewRows / previewSeconds;
        state.counters["preview_peak_rss_MB"] = previewPeak;
        state.ResumeTiming();
    }
}

BENCHMARK(PreviewAgainstRun)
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
    // As the program: its first connection sets the library up before any open.
    KordonixDB::prepareSqliteLibrary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
