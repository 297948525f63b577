// Generated cases: small random databases (employees with and without numbers, removed
// ones, numbers held twice, keys in force and withdrawn, keys with two holders, two keys in
// one slot, links) and random lists over them (new and recognised rows, keys moving
// between people, periods, reassignment and each synchronisation option on or off),
// imported once with the run's lookups and once with per-row queries answering. Every
// table's business columns and the whole log must agree. KX_CASE_SEED=N runs seed N alone.
#include "ImportFixture.h"
#include "PerRowAnswers.h"
#include "import/ImportRun.h"
#include "shell/Clock.h"

#include <random>

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

constexpr int kSeeds = 1000;

struct Random {
    std::mt19937 engine;
    explicit Random(unsigned seed) : engine(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T> T of(std::initializer_list<T> items) {
        return items.begin()[below(int(items.size()))];
    }
};

QString sqlText(const QString& v) {
    return v == u"NULL"_s ? v : u"'"_s + v + u"'"_s;
}

QString generatedId(int block, int n) {
    return u"00000000-0000-4000-%1-%2"_s.arg(block, 4, 10, QChar(u'0')).arg(n, 12, 10, QChar(u'0'));
}

const QString kGroups[] = {u"10000000-0000-0000-0000-000000000001"_s,
                           u"10000000-0000-0000-0000-000000000002"_s};

// The statements that fill a fresh sample sandbox with the case's employees, keys and
// links, and the pairs (personnel number, key) of the assignments in force made, for
// lists that restate them.
struct Generated {
    QStringList sql;
    QList<std::pair<QString, QString>> held;
};

Generated database(Random& r) {
    QStringList sql;
    QStringList numbers;
    QList<bool> removed;
    QList<std::pair<QString, QString>> held;
    const int employees = 4 + r.below(6);
    for (int e = 0; e < employees; ++e) {
        // Numbers of their own, but for a few held twice and a few left out.
        const QString number = !r.chance(80)  ? QString(u"NULL"_s)
                               : r.chance(15) ? QString::number(2001 + r.below(e + 1))
                                              : QString::number(2001 + e);
        numbers << number;
        removed << r.chance(15);
        sql << u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, Comment, "
               "TableNumber, EmployeeGroupID, EmployeePositionID, IsRemoved) VALUES (%1, %2, "
               "%3, %4, %5, %6, %7, %8, %9)"_s.arg(sqlText(generatedId(1, e)))
                   .arg(sqlText(r.of({u"Иванов"_s, u"Петров"_s, u"Сидоров"_s})))
                   .arg(sqlText(r.of({u"Иван"_s, u"Пётр"_s, u""_s, u"NULL"_s})))
                   .arg(sqlText(r.of({u"Ильич"_s, u""_s, u"NULL"_s})))
                   .arg(sqlText(r.of({u"старый"_s, u""_s, u"NULL"_s})))
                   .arg(sqlText(number))
                   .arg(sqlText(kGroups[r.below(2)]))
                   .arg(r.chance(50) ? u"'40000000-0000-0000-0000-000000000001'"_s : u"NULL"_s)
                   .arg(removed[e] ? 1 : 0);
    }
    for (int k = 1; k <= 6; ++k) {
        if (!r.chance(70))
            continue;
        if (r.chance(60)) { // as a row without comment and period writes it
            sql << u"INSERT INTO AcsKeys (KeyNumber, Name) VALUES ('55500%1', 'Ключ 1')"_s.arg(k);
            continue;
        }
        sql << u"INSERT INTO AcsKeys (KeyNumber, Comment, StartDate, EndDate, KeyCode, Name) "
               "VALUES ('55500%1', %2, %3, %4, %5, %6)"_s.arg(k)
                   .arg(sqlText(r.of({u"карта"_s, u""_s, u"NULL"_s, u"NULL"_s})))
                   .arg(sqlText(r.of({u"2024-01-01"_s, u"2024-05-01"_s, u"NULL"_s, u"NULL"_s})))
                   .arg(sqlText(r.of({u"2024-12-31"_s, u"2024-05-31"_s, u"NULL"_s, u"NULL"_s})))
                   .arg(r.chance(10) ? u"'FF'"_s : u"NULL"_s)
                   .arg(sqlText(r.of({u"Ключ 1"_s, u"Ключ 1"_s, u"Ключ 2"_s})));
    }
    const int assignments = r.below(11);
    for (int a = 0; a < assignments; ++a) {
        const int holder = r.below(employees);
        const QString key = u"55500%1"_s.arg(1 + r.below(6));
        const bool inForce = r.chance(75);
        sql << u"INSERT INTO AcsKey2EmployeeAssignment VALUES ('%1', '%2', '%3', "
               "'2024-01-%4 10:00:00', %5, %6)"_s.arg(generatedId(2, a))
                   .arg(generatedId(1, holder))
                   .arg(key)
                   .arg(1 + r.below(4), 2, 10, QChar(u'0'))
                   .arg(inForce ? 0 : 1)
                   .arg(r.chance(80) ? 1 : 2);
        if (inForce && numbers[holder] != u"NULL"_s && !removed[holder])
            held.append({numbers[holder], key});
        if (r.chance(40)) // a withdrawn assignment of the same key
            sql << u"INSERT INTO AcsKey2EmployeeAssignment VALUES ('%1', '%2', '%3', "
                   "'2023-12-01 10:00:00', 1, 1)"_s.arg(generatedId(5, a))
                       .arg(generatedId(1, r.below(employees)))
                       .arg(key);
    }
    for (int l = 0; l < 3; ++l) {
        if (r.chance(50))
            sql << u"INSERT INTO EmployeeWorkSchedule VALUES ('%1', '%2', "
                   "'50000000-0000-0000-0000-00000000000%3')"_s.arg(generatedId(3, l))
                       .arg(generatedId(1, r.below(employees)))
                       .arg(1 + r.below(2));
        if (r.chance(50))
            sql << u"INSERT INTO EmployeeAcsAccessLevel VALUES ('%1', '%2', "
                   "'60000000-0000-0000-0000-00000000000%3', NULL)"_s.arg(generatedId(4, l))
                       .arg(generatedId(1, r.below(employees)))
                       .arg(2 + r.below(2));
    }
    return {sql, held};
}

const QList<int> kMapping = {F::FullName,     F::TabNumber,  F::GroupPath,   F::Key1,
                             F::Key1Start,    F::Key1End,    F::Key1Comment, F::Key2,
                             F::WorkSchedule, F::AccessLevel};

QList<QStringList> list(Random& r, const QList<std::pair<QString, QString>>& held) {
    QList<QStringList> rows;
    const int count = 3 + r.below(8);
    for (int i = 0; i < count; ++i) {
        if (!held.isEmpty() && r.chance(30)) { // an employee's own key, restated
            const auto& [number, key] = held[r.below(int(held.size()))];
            const bool period = r.chance(40);
            rows.append({u"Иванов Иван"_s,
                         number,
                         u"Филиал"_s,
                         key,
                         period ? u"01.05.2024"_s : QString(),
                         period ? u"31.05.2024"_s : QString(),
                         {},
                         {},
                         {},
                         {}});
            continue;
        }
        const bool period = r.chance(35);
        const QString number = r.chance(55)   ? QString::number(2001 + r.below(9))
                               : r.chance(50) ? QString::number(5201 + r.below(3))
                                              : r.of({u""_s, u"12a"_s, u"02002"_s});
        rows.append({r.chance(90) ? r.of({u"Иванов"_s, u"Петров"_s, u"Новиков"_s}) + u' ' +
                                        r.of({u"Иван"_s, u"Пётр"_s}) +
                                        (r.chance(50) ? u" Ильич"_s : QString())
                                  : QString(),
                     number, r.chance(90) ? r.of({u"Филиал"_s, u"Головной офис"_s}) : QString(),
                     r.chance(70)   ? u"55500%1"_s.arg(1 + r.below(6))
                     : r.chance(20) ? u"ZZZZ"_s
                                    : QString(),
                     period ? r.of({u"01.05.2024"_s, u"01.06.2024"_s}) : QString(),
                     period ? r.of({u"31.05.2024"_s, u""_s}) : QString(),
                     r.chance(25) ? u"карта"_s : QString(),
                     r.chance(15) ? u"55500%1"_s.arg(1 + r.below(6)) : QString(),
                     r.chance(30) ? r.of({u"Пятидневка"_s, u"Сменный"_s}) : QString(),
                     r.chance(30) ? r.of({u"Офис"_s, u"Склад"_s}) : QString()});
    }
    return rows;
}

// An employee as both runs name it: a generated one by its id, one the run created by its
// number and last name (the ids drawn differ between the runs).
QString label(const QString& column) {
    return u"CASE WHEN "_s + column + u" IS NULL THEN 'NULL' WHEN upper(trim("_s + column +
           u", '{}')) LIKE '00000000-%' THEN upper(trim("_s + column +
           u", '{}')) ELSE (SELECT 'new ' || ifnull(n.TableNumber, '-') || ' ' || "
           "ifnull(n.LastName, '-') FROM EMPLOYEE n WHERE n._id = upper(trim("_s +
           column + u", '{}'))) END"_s;
}

QStringList outcome(SandboxDatabase& db) {
    const QString tables[] = {
        u"SELECT "_s + label(u"e._id"_s) +
            u", e.TableNumber, e.LastName, e.FirstName, e.SecondName, e.Comment, (SELECT Name "
            "FROM EmployeeGroup g WHERE g._id = upper(trim(e.EmployeeGroupID, '{}'))), "
            "e.EmployeePositionID, e.IsRemoved, e.IsLocked, e.IsAccessLevelsInherited, "
            "e.IsWorkSchedulesInherited FROM EMPLOYEE e"_s,
        u"SELECT * FROM AcsKeys"_s,
        u"SELECT CASE WHEN _id LIKE '00000000-%' THEN _id ELSE 'new' END, "_s +
            label(u"EmployeeId"_s) +
            u", AcsKeyId, AssignmentModificationDateTime, AssignmentModificationType, "
            "IndexNumberOfAssignedKey FROM AcsKey2EmployeeAssignment"_s,
        u"SELECT "_s + label(u"EmployeeId"_s) + u", WorkScheduleId FROM EmployeeWorkSchedule"_s,
        u"SELECT "_s + label(u"EmployeeId"_s) +
            u", AcsAccessLevelId, ExpirationDateTime FROM EmployeeAcsAccessLevel"_s,
        u"SELECT g.Name, p.Name FROM EmployeeGroup g LEFT JOIN EmployeeGroup p ON p._id = "
        "upper(trim(g.ParentID, '{}'))"_s,
    };
    QStringList out;
    for (const QString& text : tables)
        out << text.section(u" FROM "_s, -1).section(u' ', 0, 0) + u":\n  "_s +
                   ImportFixture::sortedRows(db, text).join(u"\n  "_s);
    return out;
}

struct GeneratedKeyCases : ImportFixture {
    const QDateTime start{QDate(2024, 6, 3), QTime(2, 15)};
    int tick = 0;

    void SetUp() override {
        ImportFixture::SetUp();
        // Each row stamps its second: both runs write the same times.
        Clock::setSource([this] { return start.addSecs(tick); });
    }
    void TearDown() override {
        Clock::setSource({});
        ImportFixture::TearDown();
    }

    struct Result {
        QString outcome, log;
    };

    Result importCase(unsigned seed, bool perRow) {
        Random r(seed);
        SandboxDatabase db(SandboxDriver::Sqlite);
        const Generated generated = database(r);
        for (const QString& statement : generated.sql)
            db.exec(statement);
        Workspace w;
        configure(w, &db);
        Options& o = w.options;
        o.ReasignKey = r.chance(50);
        o.SyncEmpGenData = r.chance(40);
        o.SyncEmpCom = r.chance(40);
        o.SyncEmpPos = r.chance(40);
        o.SyncEmpGroup = r.chance(40);
        o.DotCreateEmpErrTab = r.chance(20);
        const QList<QStringList> rows = list(r, generated.held);
        fill(w, kMapping, rows);

        PerRowAnswers reference(w.db);
        ImportRun::Hooks hooks;
        if (perRow)
            hooks.answers = &reference;
        tick = 0;
        hooks.rowStarted = [this](int row) { tick = row; };
        ImportRun::run(w, hooks);
        return {outcome(db).join(u'\n'), w.log.lines().join(u'\n')};
    }

    // The list and the options of a seed, for a failure's message.
    static std::string describe(unsigned seed) {
        Random r(seed);
        const Generated generated = database(r);
        QStringList text = generated.sql;
        text << u"options drawn next; rows:"_s;
        for (int i = 0; i < 6; ++i)
            r.chance(50);
        for (const QStringList& row : list(r, generated.held))
            text << row.join(u" | "_s);
        return text.join(u'\n').toStdString();
    }
};

} // namespace

TEST_F(GeneratedKeyCases, TheRunsLookupsAnswerAsThePerRowQueries) {
    QList<unsigned> seeds;
    const QByteArray one = qgetenv("KX_CASE_SEED");
    if (!one.isEmpty())
        seeds << one.toUInt();
    else
        for (unsigned s = 1; s <= kSeeds; ++s)
            seeds << s;
    int failed = 0;
    for (const unsigned seed : seeds) {
        const Result lookups = importCase(seed, false);
        const Result reference = importCase(seed, true);
        const bool same = lookups.outcome == reference.outcome && lookups.log == reference.log;
        EXPECT_TRUE(same) << "seed " << seed << " (rerun alone with KX_CASE_SEED=" << seed << ")\n"
                          << describe(seed) << "\n--- lookups:\n"
                          << lookups.outcome.toStdString() << '\n'
                          << lookups.log.toStdString() << "\n--- per-row queries:\n"
                          << reference.outcome.toStdString() << '\n'
                          << reference.log.toStdString();
        if (!same && ++failed == 3)
            break; // three cases say enough
    }
}
