// What an import run sends: no statement run per row reads a table whole on a database
// that has only its primary keys (employees new and recognised, with extras and photos,
// vehicles, base-station rows), the statements per row, and rows kept single when a
// second writer imports the same rows at the same time.
#include "ImportFixture.h"
#include "import/ImportRun.h"
#include "import/InProcessService.h"
#include "service/ServiceConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

const QList<int> kMapping = {F::FullName, F::TabNumber,    F::GroupPath,  F::Position,
                             F::Key1,     F::WorkSchedule, F::AccessLevel};

// Rows `first`.., with two groups, positions, schedules and levels among them.
QList<QStringList> rows(int first, int count) {
    constexpr int kinds = 2;
    QList<QStringList> out;
    for (int i = first; i < first + count; ++i)
        out.append({u"Сотрудник%1 Имя Отчество"_s.arg(i), QString::number(i),
                    u"Завод&Цех %1"_s.arg(i % kinds), u"Должность %1"_s.arg(i % kinds),
                    QString::number(5000000 + i), u"График %1"_s.arg(i % kinds),
                    u"Уровень %1"_s.arg(i % kinds)});
    return out;
}

// Placeholders ":Name" outside quoted literals.
QStringList placeholders(const QString& text) {
    QStringList names;
    static const QRegularExpression name(u":([A-Za-z0-9_]+)"_s);
    const QStringList parts = text.split(u'\'');
    for (int i = 0; i < parts.size(); i += 2)
        for (const auto& m : name.globalMatch(parts[i]))
            names.append(m.captured(1));
    return names;
}

// The tables that the plan of `text` reads whole ("SCAN t", an automatic index built).
QStringList scannedTables(QSqlDatabase& db, const QString& text) {
    QSqlQuery q(db);
    if (!q.prepare(u"EXPLAIN QUERY PLAN "_s + text))
        return {u"(not prepared: "_s + text + u')'};
    for (const QString& p : placeholders(text))
        q.bindValue(u':' + p, QVariant());
    if (!q.exec())
        return {u"(not explained: "_s + text + u')'};
    static const QRegularExpression scan(u"^SCAN (?:TABLE )?(\\w+)"_s);
    QStringList tables;
    while (q.next()) {
        const QString detail = q.value(u"detail"_s).toString();
        const auto m = scan.match(detail);
        if (m.hasMatch() && m.captured(1) != u"CONSTANT"_s)
            tables.append(m.captured(1));
        else if (detail.contains(u"AUTOMATIC"_s))
            tables.append(detail);
    }
    return tables;
}

struct ImportStatements : ImportFixture {
    QHash<QString, int> sent; // statement text = times sent

    void SetUp() override {
        ImportFixture::SetUp();
        ws.db.setStatementObserver([this](const QString& t) { ++sent[t]; });
    }
    qint64 run(const QList<QStringList>& r, const QList<int>& mapping = kMapping) {
        table(mapping, r);
        const qint64 before = ws.db.statementCount();
        ImportRun::run(ws);
        return ws.db.statementCount() - before;
    }
    // Runs `r` here while `second` runs the same rows, without the run lock (as a writer
    // that knows nothing of it), between this run's opening reads and its first insert.
    // True once the second one ran.
    bool runBesideASecondImporter(Workspace& second, const QList<QStringList>& r,
                                  const QList<int>& mapping = kMapping) {
        configure(second);
        fill(second, mapping, r);
        bool started = false;
        ws.db.setStatementObserver([&](const QString& t) {
            if (!started && t.startsWith(u"INSERT INTO EMPLOYEE"_s)) {
                started = true;
                ImportRun::Hooks unlocked;
                unlocked.withoutRunLock = true;
                ImportRun::run(second, unlocked);
            }
        });
        run(r, mapping);
        return started;
    }
};

} // namespace

TEST_F(ImportStatements, NoStatementRunPerRowReadsATableWhole) {
    // Only the primary keys: what the import may rely on in the ACS database.
    QSqlQuery q(ws.db.database());
    ASSERT_TRUE(
        q.exec(u"SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"_s));
    QStringList indexes;
    while (q.next())
        indexes.append(q.value(0).toString());
    for (const QString& index : indexes)
        ASSERT_TRUE(QSqlQuery(ws.db.database()).exec(u"DROP INDEX "_s + index));

    // The employee columns, then the same with a phone, an e-mail, an additional field and a
    // photo (replaced when there is one), each new and recognised.
    constexpr int kRows = 200;
    run(rows(1, kRows)); // new
    run(rows(1, kRows)); // recognised
    ASSERT_TRUE(logged(u"Перенесенно новых записей: 200"_s));
    QList<int> extras = kMapping;
    extras << F::Phone << F::Email << noteField << photo1;
    QList<QStringList> withExtras = rows(kRows + 1, kRows);
    for (int i = 0; i < withExtras.size(); ++i)
        withExtras[i] << u"8 (916) 100-%1"_s.arg(i, 4, 10, QChar(u'0'))
                      << u"user%1@example.ru"_s.arg(i) << u"Примечание %1"_s.arg(i)
                      << QString::fromLatin1(QByteArray(120, char('a' + i % 26)).toBase64());
    photoMode(u"5"_s);
    ws.options.ReasignFoto = true;
    for (int pass = 0; pass < 2; ++pass) { // new, recognised
        table(extras, withExtras);
        ImportRun::run(ws);
    }
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM PhoneNumbers"_s), kRows);
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EmailAddresses"_s), kRows);
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EmployeePhoto"_s), kRows);
    ASSERT_TRUE(logged(u"Перенесенно фото: 200"_s));

    // Vehicles, created and linked, then found and linked already.
    ws.options.AddAuto = true;
    QList<QStringList> vehicles;
    for (int i = 1; i <= kRows; ++i)
        vehicles.append({u"А%1ВС77"_s.arg(i, 3, 10, QChar(u'0')), QString::number(i), u"Филиал"_s});
    for (int pass = 0; pass < 2; ++pass) {
        table({F::VehicleNumber, F::TabNumber, F::GroupPath}, vehicles);
        ImportRun::run(ws);
    }
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM Vehicle"_s), kRows);
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM Employee2Vehicles"_s), kRows);

    // Base-station rows: created through the service, then found by their phone.
    SandboxServiceOptions o;
    o.databaseFile = sandbox.file();
    o.login = u"admin"_s;
    o.password = u"Scan-Pw-7730"_s;
    SandboxService service(o);
    Faults faults;
    ws.service.resetChannels([&] { return std::make_unique<InProcessTransport>(service, faults); });
    ws.service.open({u"127.0.0.1:1"_s, o.login, o.password});
    ws.state.LvkMode = true;
    QList<QStringList> stationRows;
    for (int i = 0; i < kRows; ++i)
        stationRows.append(
            {u"Станцев%1"_s.arg(i), u"Ян"_s, u"+79164%1"_s.arg(i, 6, 10, QChar(u'0'))});
    for (int pass = 0; pass < 2; ++pass) {
        table({F::LastName, F::FirstName, F::Phone}, stationRows);
        ImportRun::run(ws);
    }
    ws.state.LvkMode = false;
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s),
              kRows)
        << ws.log.lines().mid(ws.log.lines().size() - 30).join(u'\n').toStdString();
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM PhoneNumbers"_s), 2 * kRows);

    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        if (it.value() < kRows / 10)
            continue; // read once per run or once per new reference
        QStringList scanned = scannedTables(ws.db.database(), it.key());
        // The one per-row read allowed: the employee inserted while its number is absent.
        if (it.key().startsWith(u"INSERT INTO EMPLOYEE"_s))
            scanned.removeAll(u"EMPLOYEE"_s);
        EXPECT_TRUE(scanned.isEmpty())
            << it.value() << " times, reads " << scanned.join(u", "_s).toStdString()
            << " whole: " << it.key().toStdString();
    }
}

TEST_F(ImportStatements, NewRowsSendFiveStatementsAndUnchangedRowsNone) {
    // The key alone, then with its period: the period goes into the key's insert.
    for (const bool period : {false, true}) {
        const QList<int> mapping =
            period ? kMapping + QList<int>{F::Key1Start, F::Key1End} : kMapping;
        const int first = period ? 101 : 1;
        const auto shaped = [&](int from, int count) {
            QList<QStringList> r = rows(first + from - 1, count);
            if (period)
                for (QStringList& row : r)
                    row << u"01.01.2025"_s << u"31.12.2027"_s;
            return r;
        };
        run(shaped(1, 10), mapping); // creates the references
        const qint64 recognisedTen = run(shaped(1, 10), mapping);
        const qint64 twentyNew = run(shaped(11, 20), mapping);
        const qint64 recognisedThirty = run(shaped(1, 30), mapping);
        // The opening reads do not depend on the rows: the differences are per row.
        EXPECT_EQ(recognisedThirty, recognisedTen) << "a recognised unchanged row sends nothing";
        EXPECT_EQ(twentyNew - recognisedThirty, 20 * 5)
            << "employee, key, assignment, two links; period " << period;
        EXPECT_LE(recognisedThirty, 12) << "the opening reads";
    }
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber IS NOT NULL"_s), 60);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM AcsKeys WHERE KeyNumber LIKE '50001%' AND "
                            "EndDate <> ''"_s),
              30);
}

TEST_F(ImportStatements, ANumberHeldByTwoCreatesAndChangesNobody) {
    sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, TableNumber, EmployeeGroupID) VALUES "
                 "('D1', 'Первый', '77', '{10000000-0000-0000-0000-000000000001}'), "
                 "('D2', 'Второй', '77', '{10000000-0000-0000-0000-000000000001}')"_s);
    for (const bool sync : {false, true}) {
        ws.options.SyncEmpGenData = sync;
        ws.state.LastUpdate = u"before"_s;
        run({{u"Третий Имя Отчество"_s, u"77"_s, u"Завод"_s, {}, u"123"_s, {}, {}}});
        EXPECT_TRUE(logged(
            u"Табельный номер 77 принадлежит нескольким сотрудникам (2), строка пропущена"_s))
            << sync;
        EXPECT_EQ(ws.state.LastUpdate, u"before"_s) << "the row counts as failed";
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber = '77'"_s), 2);
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName = 'Третий'"_s), 0);
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM AcsKeys WHERE KeyNumber = '123'"_s), 0);
        ws.log.clear();
    }
}

TEST_F(ImportStatements, TwoImportersAtOnceLeaveEveryEmployeeAndLinkOnce) {
    // The second importer runs the same rows between the first one's opening reads and its
    // first insert: every row of the first finds its employee already there, and the
    // references of the later rows too.
    Workspace second;
    ASSERT_TRUE(runBesideASecondImporter(second, rows(1, 30)));
    EXPECT_TRUE(second.log.contains(u"Перенесенно новых записей: 30"_s));
    EXPECT_TRUE(logged(u"Перенесенно новых записей: 0"_s));
    EXPECT_FALSE(logged(u"!! Критическая ошибка на шаге: 1"_s))
        << ws.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber IS NOT NULL"_s), 30);
    EXPECT_EQ(sandbox.count(u"SELECT count(DISTINCT TableNumber) FROM EMPLOYEE"_s), 30);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM (SELECT EmployeeId FROM EmployeeWorkSchedule "
                            "GROUP BY EmployeeId, WorkScheduleId HAVING count(*) > 1)"_s),
              0);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM (SELECT EmployeeId FROM EmployeeAcsAccessLevel "
                            "GROUP BY EmployeeId, AcsAccessLevelId HAVING count(*) > 1)"_s),
              0);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM WorkSchedules WHERE name LIKE 'График%'"_s), 2);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM AcsAccessLevel WHERE Name LIKE 'Уровень%'"_s),
              2);
    EXPECT_EQ(
        sandbox.count(u"SELECT count(*) FROM EmployeePosition WHERE Name LIKE 'Должность%'"_s), 2);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EmployeeGroup WHERE Name LIKE 'Цех%'"_s), 2);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EmployeeWorkSchedule"_s), 30);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EmployeeAcsAccessLevel"_s), 30);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM AcsKey2EmployeeAssignment WHERE "
                            "AcsKeyId LIKE '50000%'"_s),
              30);
}

TEST_F(ImportStatements, TwoImportersAtOnceLeaveEveryPhoneOnce) {
    // The second importer creates the employees and their phones between the first one's
    // opening reads and its first insert: the first recognises them and adds no phone.
    const QList<int> mapping{F::FullName, F::TabNumber, F::GroupPath, F::Phone};
    QList<QStringList> r;
    for (int i = 1; i <= 20; ++i)
        r.append({u"Телефонов%1 Имя Отчество"_s.arg(i), QString::number(700 + i), u"Завод"_s,
                  u"+7916555%1"_s.arg(i, 4, 10, QChar(u'0'))});
    Workspace second;
    ASSERT_TRUE(runBesideASecondImporter(second, r, mapping));
    EXPECT_TRUE(second.log.contains(u"Перенесенно новых записей: 20"_s));
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Телефонов%'"_s),
              20);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM PhoneNumbers"_s), 20)
        << ws.log.lines().join(u'\n').toStdString();
}
