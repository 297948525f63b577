// The change journal's search over a journal of 1,000,000 changes (100,000 employees, ten
// changes each, in runs of 10,000 changes added by Store::addChanges): by a personnel
// number and by a part of a name that eleven of the people's names hold.
#include "journal/JournalStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kChanges = 1000000;
constexpr int kPerRun = 10000;
constexpr int kPerEmployee = 10;

QString employeeId(int e) {
    return u"{%1-0000-4000-8000-000000000000}"_s.arg(e, 8, 10, QChar(u'0'));
}

// The journal, built once for the cases.
struct Journal1M {
    QTemporaryDir dir;
    ::Journal::Store store;
    bool ok = false;
    Journal1M() {
        if (!store.open(dir.filePath(u"kximport-journal.db"_s)))
            return;
        int change = 0;
        while (change < kChanges) {
            ::Journal::Run run;
            run.started = QDateTime::currentDateTime();
            const qint64 id = store.beginRun(run);
            QList<::Journal::Change> changes;
            QList<::Journal::Person> people;
            for (int i = 0; i < kPerRun; ++i, ++change) {
                const int e = change / kPerEmployee;
                ::Journal::Change c;
                c.seq = i + 1;
                c.kind = ::Journal::ChangeKind::Update;
                c.table = u"EMPLOYEE"_s;
                c.routine = u"UpdateEmployee"_s;
                c.employee = employeeId(e);
                c.key = {{u"_id"_s, c.employee}};
                c.before = {{u"LastName"_s, u"Фамилия%1"_s.arg(e)}};
                c.after = {{u"LastName"_s, u"Фамилия%1а"_s.arg(e)}};
                changes.append(std::move(c));
                if (change % kPerEmployee == 0)
                    people.append({employeeId(e), QString::number(100000 + e),
                                   u"Фамилия%1 Имя Отчество"_s.arg(e)});
            }
            if (!store.addChanges(id, changes, people))
                return;
        }
        ok = store.changeCount() == kChanges;
    }
};

Journal1M& journal() {
    static Journal1M j;
    return j;
}

void ChangesOfEmployees(benchmark::State& state) {
    Journal1M& j = journal();
    if (!j.ok) {
        state.SkipWithError("journal not built");
        return;
    }
    // A number held by one employee; a name part held by eleven (7777, 77770 to 77779).
    const QString text = state.range(0) == 0 ? u"154321"_s : u"фамилия7777"_s;
    const qsizetype expected = state.range(0) == 0 ? kPerEmployee : 11 * kPerEmployee;
    for (auto _ : state) {
        const QList<::Journal::Change> found = j.store.changesOfEmployees(text);
        if (found.size() != expected) {
            state.SkipWithError(("found " + std::to_string(found.size())).c_str());
            return;
        }
    }
    state.counters["journal_MB"] = double(j.store.fileSize()) / (1024.0 * 1024.0);
}

BENCHMARK(ChangesOfEmployees)->ArgNames({"by_name"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
