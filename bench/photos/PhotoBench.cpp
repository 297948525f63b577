// The photo tools on a sandbox on disk holding 10,000 employees with a 50 KB photo each:
// "Экспорт фотографий" under "ID сотрудника" into an empty folder, then, with the photos
// deleted, "Импорт фотографий по Id " of every exported file. Counters: files per second,
// statements per file, megabytes per second and the peak resident set, for QSQLITE and
// QODBC over the SQLite ODBC driver. The import is checked to restore every photo.
#include "KordonixDB/Conversions.h"
#include "database/Sandbox.h"
#include "photos/PhotoExport.h"
#include "photos/PhotoImport.h"
#include "shell/AppPaths.h"
#include "source/OptionLists.h"
#include "support/SqliteOdbc.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEmployees = 10000;
constexpr int kPhotoBytes = 50 * 1024;

// The folder and the files the commands ask for.
class BenchDialogs : public NullDialogs {
public:
    // Both answers are filled in by the benchmark before the timed command runs: the folder from
    // the start, the files only in the import case, after the untimed export has produced them.
    QString folder;
    QStringList files;
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return folder; }
    std::optional<QStringList> chooseFiles(const QString&, const QString&,
                                           const QString&) override {
        return files;
    }
};

// Gives photo i its contents: byte k is (i * 31 + k) % 251, so photo(0) starts 0, 1, 2 and
// photo(1) starts at 31 and wraps to 0 at k = 220. The pattern depends on i only modulo 251, so
// photo(251) equals photo(0).
QByteArray photo(int i) {
    QByteArray b(kPhotoBytes, Qt::Uninitialized);
    for (int k = 0; k < kPhotoBytes; ++k)
        b[k] = char((i * 31 + k) % 251);
    return b;
}

// Employees and photos written in one transaction through a private connection.
bool fill(const QString& file) {
    // Creates the file and its tables first; the inserts below rely on them.
    if (!KordonixDB::Sandbox::create(file, true))
        return false;
    const QString name = u"kx-bench-photos"_s;
    bool ok = true;
    {
        // The handle and both queries live in this inner block because Qt wants no user of a
        // connection left when removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        ok = db.open() && db.transaction();
        QSqlQuery emp(db), pic(db);
        // EmployeePhoto is given no column list, so its values must follow the table's own column
        // order and number.
        ok = ok &&
             emp.prepare(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, "
                         "TableNumber, IsRemoved) VALUES (?, ?, 'Имя', 'Отчество', ?, 0)"_s) &&
             pic.prepare(
                 u"INSERT INTO EmployeePhoto VALUES (?, ?, 1, ?, '2025-01-01 00:00:00', 0)"_s);
        // A failed insert ends the loop and skips the commit, so the open transaction is never
        // made permanent and fill returns false.
        for (int i = 0; ok && i < kEmployees; ++i) {
            const QString id = KordonixDB::newUnbracedId();
            // Values bind by position, in the order of the question marks; the same id goes into
            // both rows and ties the photo to its employee.
            emp.addBindValue(id);
            emp.addBindValue(u"Сотрудник%1"_s.arg(i));
            emp.addBindValue(QString::number(i + 1));
            pic.addBindValue(KordonixDB::newUnbracedId());
            pic.addBindValue(id);
            pic.addBindValue(photo(i));
            ok = emp.exec() && pic.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The high-water mark of the whole process, in kilobytes on Linux. It never falls, so a later case
// reports at least the peak of the earlier ones.
long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void ExportThenImportById(benchmark::State& state) {
    const bool odbc = state.range(0) == 1;
    const bool import = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        AppPaths::setExecutableDir(dir.path());
        const QString file = dir.filePath(u"acs.db"_s);
        const QString out = dir.filePath(u"photos"_s);
        QDir().mkpath(out);
        Workspace ws;
        BenchDialogs dialogs;
        dialogs.folder = out;
        ws.setPorts(nullptr, nullptr, &dialogs, nullptr);
        const QString cs =
            odbc ? SqliteOdbc::connectionString(file) : KordonixDB::Sandbox::connectionString(file);
        // fill must come before open, since it creates the database file that the connection
        // string points to.
        if (!fill(file) || cs.isEmpty() || !ws.db.open(cs)) {
            state.SkipWithError("sandbox not opened");
            return;
        }
        // The list gets its entries before one of them is selected by value.
        OptionLists::fillSaveFotoFormat(ws.options.SaveFotoFormat);
        ws.options.SaveFotoFormat.selectValue(u"2"_s);
        ws.state.AutoMode = true; // no working-set trim, as unattended
        // The import needs files to read, so an untimed export writes them first; the photo rows
        // are then deleted, leaving the timed import to put them back.
        if (import) {
            PhotoExport::exportAll(ws);
            for (const QString& f : QDir(out).entryList({u"*.jpg"_s}, QDir::Files))
                dialogs.files.append(out + u'/' + f);
            QSqlQuery(ws.db.database()).exec(u"DELETE FROM EmployeePhoto"_s);
        }
        // Drops the messages of the setup, so the import count looked for below can come only from
        // the timed run. The statement count is taken here for the same reason.
        ws.log.clear();
        const qint64 before = ws.db.statementCount();
        QElapsedTimer t;
        t.start();
        state.ResumeTiming();
        if (import)
            PhotoImport::importById(ws);
        else
            PhotoExport::exportAll(ws);
        state.PauseTiming();
        const double seconds = t.nsecsElapsed() / 1e9;
        // An export is judged by the files it left on disk, an import by the files it was handed,
        // which also exposes an incomplete setup export.
        const int files = import ? int(dialogs.files.size())
                                 : int(QDir(out).entryList({u"*.jpg"_s}, QDir::Files).size());
        if (files != kEmployees)
            state.SkipWithError("not every photo was exported");
        if (import && !ws.log.contains(u"Импортировано фото: "_s + QString::number(kEmployees)))
            state.SkipWithError("not every photo was imported");
        state.counters["files_per_second"] = files / seconds;
        state.counters["statements_per_file"] = double(ws.db.statementCount() - before) / files;
        // 10,000 files of 51,200 bytes are about 488.3 MB, so a run of 10 s shows 48.8 MB per
        // second.
        state.counters["MB_per_second"] = double(files) * kPhotoBytes / (1024.0 * 1024.0) / seconds;
        state.counters["peak_rss_MB"] = peakKilobytes() / 1024.0;
        // The library stops the timer itself when the loop ends, so it has to be running again by
        // then.
        state.ResumeTiming();
    }
}

BENCHMARK(ExportThenImportById)
    ->ArgNames({"odbc", "import"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before it loads SQL driver plugins, so it precedes the
    // benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
